// orvith/settings.h: the one table of the settings a user gives, by the
// name each face (command line, Python, R) calls them, and the letters and
// codes of the kernels and transforms.
//   std::string render(std::string_view text, Face face);
//   std::span<const SettingName> setting_names();
//   std::span<const ResultName> result_names();
//   std::span<const KernelName> kernel_names();
//   std::span<const TransformName> transform_names();
//   Transform transform_of_code(long long code);
//   std::vector<int> dims_of(std::optional<int> dim, std::optional<std::vector<int>> dims);
// The library's messages name a setting by placeholder, so that every face
// shows its own spelling without reading the text: "{reps}" is the setting
// as it appears inline ("B" on the command line, "reps (B)" in Python,
// "'B'" in R), and "{reps,nbandwidths:}" is a lead naming the settings a
// message is about ("reps and nbandwidths: " in Python), empty on the
// command line, and "{=hmin}" a setting given a value ("--hmin ", "hmin=",
// "hmin = "). On the command line the messages read as the programs have
// always written them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvith/orvith.h"

namespace orvith {

struct SettingName {
  const char* key;     // the placeholder's name, the C++ option where there is one
  const char* cli;     // the programs' name for it (also in C++ messages)
  const char* python;  // the keyword argument
  const char* r;       // the R argument
};

// Every setting of the test and the study, and the series itself ("x").
std::span<const SettingName> setting_names();

// A field of a test's result by the name each face gives it: the same word
// means the same thing everywhere. cli is the key of orvith_data's JSON
// ("" where the programs write no such field).
struct ResultName {
  const char* key;
  const char* cli;
  const char* python;  // the result's attribute
  const char* r;       // the element of the htest list
  const char* meaning;
};
std::span<const ResultName> result_names();

// The text with its placeholders replaced by the face's names.
std::string render(std::string_view text, Face face);

struct KernelName {
  Kernel kernel;
  char letter;       // the programs' Ker
  const char* word;  // the enum's name, the faces' spelling: "gauss"
  const char* name;  // for messages and descriptions: "Gaussian"
};
std::span<const KernelName> kernel_names();

struct TransformName {
  Transform transform;
  char letter;              // the programs' Trans as a character ('n'); 0 for none
  const char* word;         // the enum's name: "normalise"
  const char* spelling;     // another spelling a face accepts ("normalize"), or nullptr
  const char* description;  // what the test sees: "scaled values"
};
std::span<const TransformName> transform_names();

// A programs' transform code read as they read it: saturated to an int,
// its low 8 bits select n (110), u (117), c (99) or a (97); any other code
// selects no transform.
Transform transform_of_code(long long code);

// The dimensions of a face that takes both a dimension and a list: either
// alone is the list ({dim} for a dimension), neither the default {3}, and
// both are refused.
std::vector<int> dims_of(std::optional<int> dim, std::optional<std::vector<int>> dims);

}  // namespace orvith
