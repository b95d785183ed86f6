#include "grounder/language/maltor_parser.h"

#include <iostream>

#include "grounder/language/maltor_lexer.h"

namespace NS_MALTOR {

MaltorParser::MaltorParser() : errors_(&std::cerr) {}

MaltorParser::~MaltorParser() = default;

void MaltorParser::handleError() {
  MaltorLexer* lexer = getLexer();
  *errors_ << "syntax error on line " << lexer->getLine() << " column " << lexer->getColumn()
           << " unexpected token: " << lexer->getToken() << std::endl;
  error_ = true;
}

}  // namespace NS_MALTOR
