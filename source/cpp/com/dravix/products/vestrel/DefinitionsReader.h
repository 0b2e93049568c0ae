// Reads the definitions model out of the definitions and permanent definitions documents.
#pragma once

#include <string>

#include "cpp/com/dravix/products/vestrel/Definitions.h"
#include "windows/com/xml/XmlDocument.h"

namespace com::dravix::products::vestrel {

// The text of the one product-information element name (inside group when group is not
// empty): from the definitions if it occurs there exactly once, else from the permanent
// definitions if it occurs there exactly once. Throws VestrelEngineException "Could not
// get the value in the xml file(s) for the following path: " + the path, or XMLException.
std::string getProductInfoValue(const windows::com::xml::XmlDocument& definitions,
                                const windows::com::xml::XmlDocument& permanentDefinitions,
                                const std::string& name, const std::string& group);

// The whole model: product information with the definitions winning, then the entries of
// the permanent definitions overridden name by name by those of the definitions.
// Throws VestrelEngineException or XMLException.
Definitions readDefinitions(const windows::com::xml::XmlDocument& definitions,
                            const windows::com::xml::XmlDocument& permanentDefinitions);

}  // namespace com::dravix::products::vestrel
