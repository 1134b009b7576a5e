#pragma once
// Long outputs (a large log's file, an export) are made in pieces on a few
// helper threads and written in order by the calling thread, which waits for
// them: the window thread stays the only one that touches windows, files and
// the log's owner, the helpers only read the log and fill their own buffer.
#include <QByteArray>

#include <functional>

namespace zurozi {

// Makes pieces 0..count-1 with make(i, out) (out comes empty) and hands each
// to take(i, out) on the calling thread in order, as soon as it is made. At
// most a few pieces wait made but not taken, so memory stays bounded. When
// take returns false no further piece is taken (pieces under way are
// finished and dropped) and MakeInOrder returns false. make runs on any
// thread and must only read what others read and write only `out` and what
// belongs to piece i. Without helper threads (one processor) everything runs
// on the calling thread, piece after piece.
bool MakeInOrder(int count, const std::function<void(int, QByteArray&)>& make,
                 const std::function<bool(int, QByteArray&)>& take);

}  // namespace zurozi
