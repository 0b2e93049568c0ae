// The choice of the dialog's back end from VESTREL_UI and the display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "BackEndChoice.h"
#include "HtmlHostException.h"

namespace tarvel::test {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : _name(name) {
    if (const char* old = std::getenv(name)) _old = old;
    if (value == nullptr) unsetenv(name);
    else setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (_old) setenv(_name, _old->c_str(), 1);
    else unsetenv(_name);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* _name;
  std::optional<std::string> _old;
};

struct Case {
  const char* ui;       // VESTREL_UI, or nullptr for none
  const char* display;  // DISPLAY, or nullptr for none
  // The back end chosen, or nothing when the choice fails with error.
  std::optional<BackEnd> chosen;
  const char* error;
};

// No case has a display that opens: a display number nobody serves falls back like none.
const Case CASES[] = {
    {nullptr, nullptr, BackEnd::BROWSER, ""},
    {"", nullptr, BackEnd::BROWSER, ""},
    {nullptr, ":65000", BackEnd::BROWSER, ""},
    {"browser", ":65000", BackEnd::BROWSER, ""},
    {"window", nullptr, std::nullopt,
     "VESTREL_UI asks for the window interface, but the display could not be opened."},
    {"window", ":65000", std::nullopt,
     "VESTREL_UI asks for the window interface, but the display could not be opened."},
    {"Window", nullptr, std::nullopt, "VESTREL_UI must be \"browser\" or \"window\", not \"Window\"."},
};

TEST(BackEndChoiceTest, ChoosesFromTheVariableAndTheDisplay) {
  ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string("VESTREL_UI=") + (c.ui ? c.ui : "(unset)") + " DISPLAY=" +
                 (c.display ? c.display : "(unset)"));
    ScopedEnvironment ui("VESTREL_UI", c.ui);
    ScopedEnvironment display("DISPLAY", c.display);
    if (c.chosen) {
      EXPECT_EQ(*c.chosen, chooseBackEnd());
    } else {
      try {
        chooseBackEnd();
        ADD_FAILURE() << "no exception";
      } catch (const HtmlHostException& e) {
        EXPECT_EQ(c.error, e.getMessage());
      }
    }
  }
}

}  // namespace
}  // namespace tarvel::test
