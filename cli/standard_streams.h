// standard_streams.h: descriptors 0, 1 and 2 held before anything is opened.
//   StandardStreams reserve_standard_descriptors();
// A program started with one of its standard descriptors closed would give
// that number to the first file it opens, and its progress or error lines
// would then land in that file (a table being resumed, say). Each closed one
// is opened on the null device at start, before any other file, and the
// result says which were closed. Standard input and output are opened in
// the direction they are not used in, so that every read or write on them
// still fails as on a closed descriptor (EBADF): a program whose results go
// to a closed standard output has lost them and says so, with the reason,
// by the checks it makes on every write. Standard error is opened for
// writing: a closed one loses only progress and warnings.
#pragma once

namespace testcore {

struct StandardStreams {
  bool closed[3] = {false, false, false};  // standard input, output, error
};

StandardStreams reserve_standard_descriptors();

}  // namespace testcore
