// Common base of the XML layer's value classes.
#pragma once

namespace windows::com::xml {

// Only a virtual destructor: the classes are used by value and not derived from further.
class XmlObject {
 public:
  virtual ~XmlObject() = default;
};

}  // namespace windows::com::xml
