// Local date and time parts.
#include "util/DateAndTime.h"

#include "exceptions/Assertion.h"

namespace util {
namespace {

// Reports an out-of-range part but still returns it, so a caller may see a month of 13 after the
// report.
int checked(int i, int bound, const char* expression) {
  if (i < bound) return i;
  exceptions::reportAssertion(expression, __FILE__, __LINE__);
  return i;
}

}  // namespace

DateAndTime DateAndTime::now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  // The reentrant form fills local rather than a shared buffer. The Windows variant takes its
  // arguments in the other order.
  localtime_r(&now, &local);
#endif
  return DateAndTime(local);
}

int DateAndTime::getYear() const { return _local.tm_year + 1900; }
// tm_mon counts from 0, so January is 0 in the struct and 1 here.
int DateAndTime::getMonth() const { return checked(_local.tm_mon + 1, 13, "i < 13"); }
int DateAndTime::getDay() const { return checked(_local.tm_mday, 32, "i < 32"); }
int DateAndTime::getHours() const { return checked(_local.tm_hour, 24, "i < 24"); }
int DateAndTime::getMinutes() const { return checked(_local.tm_min, 60, "i < 60"); }
// tm_sec may be 60 during a leap second; that is folded to 59 without a report.
int DateAndTime::getSeconds() const { return _local.tm_sec < 60 ? _local.tm_sec : 59; }

std::string DateAndTime::twoDigits(int number) {
  static const char* const texts[60] = {
      "00", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14",
      "15", "16", "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29",
      "30", "31", "32", "33", "34", "35", "36", "37", "38", "39", "40", "41", "42", "43", "44",
      "45", "46", "47", "48", "49", "50", "51", "52", "53", "54", "55", "56", "57", "58", "59"};
  if (number >= 0 && number < 60) return texts[number];
  // Numbers outside 0 to 59 are reported and still given a text, such as "-1" or "75".
  exceptions::reportAssertion("minute < 60", __FILE__, __LINE__);
  return std::to_string(number);
}

}  // namespace util
