/*
 * Reports syntax errors. Both handlers go through report, which asks the lexer for the position
 * and text of its current token, so it has to run before another token is scanned.
 */
#include "grounder/language/maltor_parser.h"

#include <iostream>

#include "grounder/language/maltor_lexer.h"

namespace NS_MALTOR {

MaltorParser::MaltorParser() : errors_(&std::cerr) {}

MaltorParser::~MaltorParser() = default;

void MaltorParser::handleError() { report(nullptr, 0); }

void MaltorParser::handleNestingError(int limit) { report("nesting too deep: more than ", limit); }

void MaltorParser::report(const char* note, int limit) {
  MaltorLexer* lexer = getLexer();
  *errors_ << "syntax error on line " << lexer->getLine() << " column " << lexer->getColumn()
           << " unexpected token: " << lexer->getToken();
  if (note != nullptr) *errors_ << " (" << note << limit << " levels)";
  *errors_ << std::endl;
  // No code in the class clears the flag again.
  error_ = true;
}

}  // namespace NS_MALTOR
