// positional_warnings.h: positional settings that are not what they read as.
//   std::vector<std::string> positional_warnings(args, layout);
// The positional settings keep their lenient reading (settings.h): an
// integer is the leading integer of its argument, a real the leading
// number, anything else 0, and the transform a code, so that "u" is the
// code 0, no transform. A run given "u" for Trans, "1e3" for B or "0,5" for
// hmin then runs with a setting the user did not mean, without a word.
// Each argument that is not wholly a number of its kind gets one phrase
// saying what it reads as and, where the program has one, the named option
// that reads the intended value strictly; the programs write each as a
// warning on standard error. The kernel, read by its first letter, gets
// none. A warning changes no setting and no number.
#pragma once

#include <string>
#include <vector>

namespace testcore {

enum class Reading { integer, real, kernel, transform };

struct PositionalSetting {
  const char* name;    // as messages show it: "M", "Trans"
  Reading reading;
  const char* option;  // the program's named option for it, or "" for none
};

// orvith_data's settings after FILE, and orvith_power's.
extern const std::vector<PositionalSetting> kDataPositions;
extern const std::vector<PositionalSetting> kPowerPositions;

// args[i] is read as layout[i]; arguments beyond the layout are ignored.
std::vector<std::string> positional_warnings(const std::vector<const char*>& args,
                                             const std::vector<PositionalSetting>& layout);

}  // namespace testcore
