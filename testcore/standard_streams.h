// standard_streams.h: descriptors 0, 1 and 2 held before anything is opened.
//   StandardStreams reserve_standard_descriptors();
// A program started with one of its standard descriptors closed would give
// that number to the first file it opens, and its progress or error lines
// would then land in that file (a table being resumed, say). Each closed one
// is opened on the null device at start, before any other file, and the
// result says which were closed: a program whose results go to a closed
// standard output has lost them and must say so with status 1, while a
// closed standard error loses only its progress and warnings.
#pragma once

namespace testcore {

struct StandardStreams {
  bool closed[3] = {false, false, false};  // standard input, output, error
};

StandardStreams reserve_standard_descriptors();

}  // namespace testcore
