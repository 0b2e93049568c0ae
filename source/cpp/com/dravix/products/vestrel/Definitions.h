// The definitions model: product information, messages, and a map of entries for each plugin.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace com::dravix::products::vestrel {

struct DomainDefinition {
  std::string name;
  bool add = false;  // true: the domain belongs in the restricted zone
  std::string description;
  bool recommend = false;
};

struct RangeDefinition {
  std::string name;
  bool add = false;  // true: the range belongs in the restricted zone
  std::string description;
  bool recommend = false;
};

struct HostDefinition {
  std::string name;
  bool block = false;  // true: the host is to be redirected to 127.0.0.1
  std::string description;
  bool recommend = false;
};

// Keyed by name, in byte-wise order.
using DomainDefinitions = std::map<std::string, DomainDefinition>;
using RangeDefinitions = std::map<std::string, RangeDefinition>;
using HostDefinitions = std::map<std::string, HostDefinition>;

// Texts as the XML layer returns them, except the update counter.
struct ProductInformation {
  std::string productName;
  std::string version;
  std::string author;
  std::string publisher;
  std::string productUrl;
  std::string contactUrl;
  std::int32_t updateCounter = 0;
  std::string updateUrl;
  std::string manualUpdateUrl;
  std::string troubleshootUrl;
  std::string introduction;
  std::string scanFinishedMessage;
};

// One complete load of the definitions and permanent definitions; never changed once made.
struct Definitions {
  ProductInformation productInformation;
  DomainDefinitions domainDefinitions;
  RangeDefinitions rangeDefinitions;
  HostDefinitions hostDefinitions;
};

}  // namespace com::dravix::products::vestrel
