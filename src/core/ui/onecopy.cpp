#include "core/ui/onecopy.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "platform/waitguard.h"
#include "platform/windowfront.h"

namespace zurozi {

std::function<void(const QString&)> RunningCopy::OpenLog;

namespace {

// A request: the length of the file name (4 bytes, most significant first),
// then the name in UTF-8 (none: only to the front). The answer, one byte, is
// sent as soon as the running copy has taken the request; the file opens
// there later, once nothing holds that copy.
constexpr quint32 kMaxNameBytes = 64 * 1024;
constexpr char kTaken = 'A';
// A request not whole after this long is dropped.
constexpr std::int64_t kRequestMs = 10000;
constexpr int kIdleCheckMs = 100;
constexpr int kRetryMs = 100;
constexpr int kConnectMs = 1000;

QString FolderKey(const QString& programFolder) {
  const QFileInfo info(programFolder);
  QString folder = info.canonicalFilePath();
  if (folder.isEmpty()) folder = QDir::cleanPath(info.absoluteFilePath());
  const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
  return QString::fromLatin1(hash.toHex().left(32));
}

// Whether the process at the other end of a connected local socket runs as
// this process's user.
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  const int fd = int(socket.socketDescriptor());
  return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
         peer.uid == ::geteuid();
}

// What taking the folder's lock came to.
struct LockTry {
  enum Outcome {
    Taken,           // fd holds it
    Held,            // another copy holds it
    FolderReadOnly,  // there is none and none can be made: nothing can be written in the folder
    NotAFile,        // something else stands at its name (`mode`)
    Failed,          // it cannot be opened or locked (`error`, `locking`)
  } outcome;
  int fd = -1;
  mode_t mode = 0;
  int error = 0;
  bool locking = false;
};

LockTry NotAFileAt(const QByteArray& name) {
  struct stat st {};
  if (::lstat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) return {LockTry::NotAFile, -1, st.st_mode};
  return {LockTry::Failed};
}

// The folder's lock. The system drops it when the process ends, however it
// ends, so a lock file left by a copy that crashed stops nobody. Other users
// may read the file, so that a start of theirs on a shared folder finds it
// held. What stands at the name is looked at before anything opens it, and
// the name is never followed: a link, a pipe, a device or a folder there is
// no lock, and a pipe or a device is not opened.
LockTry TakeLock(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (LockTry there = NotAFileAt(name); there.outcome == LockTry::NotAFile) return there;
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A lock that this user may only read locks as well; none at all in a
    // folder that cannot be written cannot be made.
    const int error = errno;
    fd = ::open(name.constData(), O_RDONLY | kFlags);
    if (fd < 0 && errno == ENOENT) return {LockTry::FolderReadOnly, -1, 0, error};
  }
  if (fd < 0) {
    const int error = errno;
    LockTry failed = NotAFileAt(name);  // put there meanwhile
    failed.error = error;
    return failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return {LockTry::Failed, -1, 0, error};
  }
  if (!S_ISREG(st.st_mode)) {  // put there meanwhile
    ::close(fd);
    return {LockTry::NotAFile, -1, st.st_mode};
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {LockTry::Taken, fd};
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK) return {LockTry::Held};
  return {LockTry::Failed, -1, 0, error, true};
}

QString KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
  if (S_ISFIFO(mode)) return QStringLiteral("a named pipe (FIFO)");
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
  return QStringLiteral("no ordinary file");
}

// What the box says of a lock that stops the start, and what to do.
QString LockProblemText(const QString& programFolder, const LockTry& lock) {
  const QString path = QDir::toNativeSeparators(CopyLockPath(programFolder));
  QString what, todo;
  if (lock.outcome == LockTry::NotAFile) {
    what = QStringLiteral("is ") + KindOf(lock.mode) + QStringLiteral(", not a file");
    todo = QStringLiteral("Remove ") + path + QStringLiteral(" (the program makes a new lock file there at its "
                                                             "next start), then start the program again.");
  } else if (lock.outcome == LockTry::FolderReadOnly) {
    what = QStringLiteral("cannot be made (") + QString::fromLocal8Bit(std::strerror(lock.error)) + QLatin1Char(')');
    todo = QStringLiteral("Let this user write in the folder, then start the program again.");
  } else {
    const QString reason = QString::fromLocal8Bit(std::strerror(lock.error));
    what = (lock.locking ? QStringLiteral("cannot be locked (") : QStringLiteral("cannot be opened (")) + reason +
           QLatin1Char(')');
    switch (lock.error) {
      case EACCES:
      case EPERM:
        todo = QStringLiteral("Let this user read and write it (or remove it), then start the program again.");
        break;
      case ENOSPC:
      case EDQUOT: todo = QStringLiteral("Free some space on its disk, then start the program again."); break;
      default:
        todo = QStringLiteral("Mend it, or give the program another folder (TORVIK_ZUROZI_HOME), then start the "
                              "program again.");
    }
  }
  return QStringLiteral("The lock file ") + path + QLatin1Char(' ') + what +
         QStringLiteral(", so this start cannot tell whether another copy of Torvik Zurozi is running with the "
                        "program folder ") +
         QDir::toNativeSeparators(programFolder) + QStringLiteral(".\n\n") + todo +
         QStringLiteral("\n\nThis copy ends and leaves the settings files as they are.");
}

QByteArray RequestBytes(const QString& path) {
  const QByteArray name = path.toUtf8();
  QByteArray out(4, '\0');
  qToBigEndian(quint32(name.size()), out.data());
  return out + name;
}

enum class HandOver { Taken, NotReached, Foreign };

// Hands the request to the copy listening on `socketName`: Taken once it
// answered that it took it; Foreign when another user's process listens
// there; NotReached when it could not be reached, broke off, or did not
// answer before `deadline`.
HandOver HandRequest(const QString& socketName, const QByteArray& request, const QElapsedTimer& clock,
                     std::int64_t deadline) {
  auto left = [&] { return int(std::clamp<std::int64_t>(deadline - clock.elapsed(), 0, INT32_MAX)); };
  QLocalSocket socket;
  socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
  socket.connectToServer(socketName);
  if (!socket.waitForConnected(std::min(kConnectMs, left()))) return HandOver::NotReached;
  if (!PeerIsThisUser(socket)) return HandOver::Foreign;
  socket.write(request);
  while (socket.bytesToWrite() > 0 && left() > 0)
    if (!socket.waitForBytesWritten(left())) break;
  while (left() > 0) {
    if (socket.bytesAvailable() > 0)
      return socket.read(1) == QByteArray(1, kTaken) ? HandOver::Taken : HandOver::NotReached;
    if (socket.state() != QLocalSocket::ConnectedState) return HandOver::NotReached;
    socket.waitForReadyRead(left());
  }
  return HandOver::NotReached;
}

// While the program is ending a request is not taken: the start that made it
// waits, and takes the folder once this copy has ended (or hands over once
// the exit was called off).
bool ExitUnderWay() {
  frm_main* main = MainForm();
  return !main || IsClosing(main) || main->ExitUnderWay();
}

// A handed-over file is opened only where the user could have opened one:
// the main window shown and not ending, no dialog or box open, no handler
// waiting inside a yield or a loop of its own.
bool ProgramIdle() {
  frm_main* main = MainForm();
  return main && main->isVisible() && !ExitUnderWay() && !InYield() &&
         QThread::currentThread()->loopLevel() <= 1 && !QApplication::activeModalWidget() &&
         !QApplication::activePopupWidget();
}

void BringToFront() {
  frm_main* main = MainForm();
  if (main && !IsClosing(main)) BringProgramToFront(main);
}

}  // namespace

struct RunningCopy::Request {
  QPointer<QLocalSocket> socket;
  QByteArray bytes;
  QElapsedTimer age;
  bool whole = false;
  bool taken = false;
  QString path;
};

QString CommandLineLogFile(const QString& commandLine, const QString& workingFolder) {
  if (commandLine.contains(QLatin1String("-autodial"), Qt::CaseInsensitive)) return {};
  if (!commandLine.contains(QLatin1String(".Dat"), Qt::CaseInsensitive)) return {};
  QString path = commandLine;
  if (path.startsWith(QLatin1Char('"'))) path.remove(0, 1);
  if (path.endsWith(QLatin1Char('"'))) path.chop(1);
  if (path.isEmpty()) return {};
  return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
}

QString CopyLockPath(const QString& programFolder) {
  return QDir::cleanPath(programFolder) + QStringLiteral("/.zurozi.lock");
}

// An absolute name: the toolkit would put a relative one under the
// temporary folder, which differs between environments.
QString CopySocketName(const QString& programFolder) {
  return QStringLiteral("/torvik-zurozi/") + FolderKey(programFolder);
}

QString OtherCopyBusyText(const QString& programFolder) {
  return QStringLiteral("Another copy of Torvik Zurozi is running with the program folder ") +
         QDir::toNativeSeparators(programFolder) +
         QStringLiteral(" and has not answered (it may be ending, or busy, or another user's).\n\n"
                        "This copy ends and leaves the settings files to the one that runs.");
}

RunningCopy::RunningCopy() = default;

RunningCopy::~RunningCopy() {
  for (Request* r : std::as_const(requests_)) delete r;
  delete server_;
  if (lockFd_ >= 0) ::close(lockFd_);
}

// Listens on the folder's socket: InUse when another process listens there.
RunningCopy::Listen RunningCopy::listen(const QString& socketName) {
  server_ = new QLocalServer;
  server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
  if (server_->listen(socketName)) return Listen::Listening;
  const bool inUse = server_->serverError() == QAbstractSocket::AddressInUseError;
  delete server_;
  server_ = nullptr;
  return inUse ? Listen::InUse : Listen::Failed;
}

CopyRole RunningCopy::Start(const QString& programFolder, const QString& commandLine, std::int64_t waitMs) {
  const QString lockPath = CopyLockPath(programFolder);
  const QString socketName = CopySocketName(programFolder);
  const QByteArray request = RequestBytes(CommandLineLogFile(commandLine, QDir::currentPath()));
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const LockTry lock = TakeLock(lockPath);
    if (lock.outcome == LockTry::NotAFile || lock.outcome == LockTry::Failed) {
      lockProblem_ = LockProblemText(programFolder, lock);
      return CopyRole::BadLock;
    }
    // The socket has one listener on this machine: a copy that holds it runs
    // on the folder even when it holds no lock. In a folder where nothing can
    // be written the socket alone keeps a second copy from starting here;
    // none could overwrite another's settings files there anyway.
    if (lock.outcome == LockTry::Taken || lock.outcome == LockTry::FolderReadOnly) {
      const Listen listening = listen(socketName);
      // A copy that holds the lock runs without the socket when it cannot
      // have it (later starts then wait for it in vain and say so); without
      // the lock it would run unguarded.
      if (listening == Listen::Listening || (listening == Listen::Failed && lock.fd >= 0)) {
        lockFd_ = lock.fd;
        break;
      }
      if (lock.fd >= 0) ::close(lock.fd);
      if (listening == Listen::Failed) {
        lockProblem_ = LockProblemText(programFolder, lock);
        return CopyRole::BadLock;
      }
    }
    switch (HandRequest(socketName, request, clock, waitMs)) {
      case HandOver::Taken: return CopyRole::HandedOver;
      case HandOver::Foreign: return CopyRole::OtherBusy;
      case HandOver::NotReached: break;
    }
    if (clock.elapsed() >= waitMs) return CopyRole::OtherBusy;
    QThread::msleep(ulong(std::min<std::int64_t>(kRetryMs, waitMs - clock.elapsed())));
  }
  if (server_) connect(server_, &QLocalServer::newConnection, this, &RunningCopy::takeConnections);
  idleCheck_ = new QTimer(this);
  idleCheck_->setInterval(kIdleCheckMs);
  connect(idleCheck_, &QTimer::timeout, this, &RunningCopy::serveWhenIdle);
  return CopyRole::First;
}

int RunningCopy::Waiting() const {
  return int(std::count_if(requests_.begin(), requests_.end(), [](const Request* r) { return r->taken; }));
}

void RunningCopy::takeConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The socket's name is open to every user: only this user's starts are
    // heard.
    if (!PeerIsThisUser(*socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* request = new Request;
    request->socket = socket;
    request->age.start();
    requests_.append(request);
    connect(socket, &QLocalSocket::readyRead, this, [this, request] { readRequest(request); });
    readRequest(request);
  }
  idleCheck_->start();
}

void RunningCopy::readRequest(Request* request) {
  if (request->whole || !request->socket) return;
  request->bytes += request->socket->readAll();
  if (request->bytes.size() < 4) return;
  const quint32 length = qFromBigEndian<quint32>(request->bytes.constData());
  if (length > kMaxNameBytes || request->bytes.size() > qsizetype(4 + length)) {
    request->socket->abort();
    return;
  }
  if (request->bytes.size() < qsizetype(4 + length)) return;
  request->path = QString::fromUtf8(request->bytes.mid(4));
  request->whole = true;
  if (!ExitUnderWay()) take(request);
}

// Answers the start at once, so that it can end, and keeps the request until
// nothing holds the program.
void RunningCopy::take(Request* request) {
  request->taken = true;
  if (QLocalSocket* socket = request->socket) {
    socket->disconnect(this);
    socket->write(QByteArray(1, kTaken));
    socket->flush();
    socket->disconnectFromServer();
  }
  request->socket = nullptr;
  BringToFront();
}

void RunningCopy::drop(Request* request) {
  requests_.removeOne(request);
  if (request->socket) {
    request->socket->disconnect(this);
    request->socket->abort();
  }
  delete request;
}

void RunningCopy::serveWhenIdle() {
  for (Request* r : QList<Request*>(requests_)) {
    if (r->taken) continue;
    // A start that gave up (or ended) before its request was taken has said
    // so; its request goes with it.
    if (!r->socket || r->socket->state() != QLocalSocket::ConnectedState) drop(r);
    else if (!r->whole && r->age.elapsed() > kRequestMs) drop(r);
    else if (r->whole && !ExitUnderWay()) take(r);
  }
  if (requests_.isEmpty()) {
    idleCheck_->stop();
    return;
  }
  const auto next = std::find_if(requests_.begin(), requests_.end(), [](const Request* r) { return r->taken; });
  if (next == requests_.end() || !ProgramIdle()) return;
  Request* request = *next;
  requests_.erase(next);
  const QString path = request->path;
  delete request;
  BringToFront();
  // The start named a ".Dat" file: it opens as the command line's does. A
  // start that named nothing else (or "-autodial") only brought the window.
  if (!path.isEmpty() && path.contains(QLatin1String(".Dat"), Qt::CaseInsensitive) && OpenLog) OpenLog(path);
}

}  // namespace zurozi
