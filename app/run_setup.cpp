#include "app/run_setup.h"

#include <iostream>

#include "grounder/engine/grounder.h"
#include "grounder/language/lparse_parser.h"

GroundingPhase::GroundingPhase(const GrounderOptions& options, Plenk::CSPSolver* ext)
    : grounder_(new NS_MALTOR::Grounder(options)) {
  grounder_->setCSPSolver(ext);
}

GroundingPhase::~GroundingPhase() = default;

bool GroundingPhase::read(const std::vector<std::istream*>& streams,
                          NS_MALTOR::NS_OUTPUT::Output* out, std::ostream* errors) {
  parser_.reset(new NS_MALTOR::LparseParser(grounder_.get(), streams));
  if (errors != nullptr) parser_->setErrorStream(errors);
  if (!parser_->parse(out)) return false;
  grounder_->prepare(false);
  return true;
}

void GroundingPhase::ground() { grounder_->ground(); }

std::unique_ptr<NS_MALTOR::Grounder> GroundingPhase::release() {
  parser_.reset();
  return std::move(grounder_);
}
