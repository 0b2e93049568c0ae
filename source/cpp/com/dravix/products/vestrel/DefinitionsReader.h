// Reads the definitions model out of the definitions and permanent definitions documents.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "cpp/com/dravix/products/vestrel/Definitions.h"

namespace com::dravix::products::vestrel {

// What one document holds at the product-information paths, by path: how many elements the
// path selects and the text of the first.
struct ProductInfoMatch {
  int count = 0;
  std::string text;
};
using ProductInfoMatches = std::map<std::string, ProductInfoMatch>;

// The text of the one product-information element name (inside group when group is not
// empty): from the definitions if the path selects exactly one element there, else from the
// permanent definitions if it selects exactly one there. Throws VestrelEngineException
// "Could not get the value in the xml file(s) for the following path: " + the path.
std::string getProductInfoValue(const ProductInfoMatches& definitions, const ProductInfoMatches& permanentDefinitions,
                                const std::string& name, const std::string& group);

// The whole model from the documents' narrow text, each read once without keeping its
// tree: product information with the definitions winning, then the entries of the
// permanent definitions overridden name by name by those of the definitions. Fails as
// reading the documents through their selection paths would, in the same order: a
// document that is not well-formed (the definitions first), a missing product-information
// value, then the first bad entry of the permanent definitions' plugins and of the
// definitions' plugins. Throws XMLException or VestrelEngineException.
Definitions readDefinitions(std::string_view definitions, std::string_view permanentDefinitions);

}  // namespace com::dravix::products::vestrel
