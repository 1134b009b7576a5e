#include "core/ui/onecopy.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "core/ui/frm_main.h"
#include "core/waits.h"
#include "platform/waitguard.h"

namespace zurozi {

std::function<void(const QString&)> RunningCopy::OpenLog;

namespace {

// A request: the length of the file name (4 bytes, most significant first),
// then the name in UTF-8 (none: only to the front). The answer, one byte, is
// sent once the running copy has done it.
constexpr quint32 kMaxNameBytes = 64 * 1024;
constexpr char kDone = 'A';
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
  return QString::fromLatin1(hash.toHex().left(20));
}

QString RuntimeFolder() {
  // Private to the user: the toolkit makes sure the folder is the user's own
  // and closed to everyone else, or gives none.
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString RuntimePath(const QString& programFolder, const char* suffix) {
  const QString folder = RuntimeFolder();
  if (folder.isEmpty()) return {};
  return folder + QStringLiteral("/torvik-zurozi-") + FolderKey(programFolder) + QLatin1String(suffix);
}

// The folder's lock: -1 when another copy holds it, -2 when it cannot be
// made. The system drops it when the process ends, however it ends.
int TakeLock(const QString& path) {
  if (path.isEmpty()) return -2;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -2;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  return held ? -1 : -2;
}

QByteArray RequestBytes(const QString& path) {
  const QByteArray name = path.toUtf8();
  QByteArray out(4, '\0');
  qToBigEndian(quint32(name.size()), out.data());
  return out + name;
}

// Hands the request to the copy listening on `socketPath`: true once it
// answered that it is done; false when it could not be reached, broke off,
// or did not answer before `deadline`.
bool HandRequest(const QString& socketPath, const QByteArray& request, const QElapsedTimer& clock,
                 std::int64_t deadline) {
  auto left = [&] { return int(std::clamp<std::int64_t>(deadline - clock.elapsed(), 0, INT32_MAX)); };
  QLocalSocket socket;
  socket.connectToServer(socketPath);
  if (!socket.waitForConnected(std::min(kConnectMs, left()))) return false;
  socket.write(request);
  while (socket.bytesToWrite() > 0 && left() > 0)
    if (!socket.waitForBytesWritten(left())) break;
  while (left() > 0) {
    if (socket.bytesAvailable() > 0) return socket.read(1) == QByteArray(1, kDone);
    if (socket.state() != QLocalSocket::ConnectedState) return false;
    socket.waitForReadyRead(left());
  }
  return false;
}

// A handed-over file is opened only where the user could have opened one:
// the main window shown and not ending, no dialog or box open, no handler
// waiting inside a yield.
bool ProgramIdle() {
  frm_main* main = MainForm();
  return main && main->isVisible() && !IsClosing(main) && !InYield() && QThread::currentThread()->loopLevel() <= 1 &&
         !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

void BringToFront() {
  frm_main* main = MainForm();
  if (!main || IsClosing(main)) return;
  if (main->isMinimized()) main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
  main->raise();
  main->activateWindow();
  if (QWidget* box = QApplication::activeModalWidget()) {
    box->raise();
    box->activateWindow();
  }
}

}  // namespace

struct RunningCopy::Request {
  QPointer<QLocalSocket> socket;
  QByteArray bytes;
  QElapsedTimer age;
  bool whole = false;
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

QString CopyLockPath(const QString& programFolder) { return RuntimePath(programFolder, ".lock"); }
QString CopySocketPath(const QString& programFolder) { return RuntimePath(programFolder, ".socket"); }

QString OtherCopyBusyText(const QString& programFolder) {
  return QStringLiteral("Another copy of Torvik Zurozi is running with the program folder ") +
         QDir::toNativeSeparators(programFolder) +
         QStringLiteral(" and has not answered (a message or a dialog may be waiting there).\n\n"
                        "This copy ends and leaves the settings files to the one that runs.");
}

RunningCopy::RunningCopy() = default;

RunningCopy::~RunningCopy() {
  for (Request* r : std::as_const(requests_)) delete r;
  delete server_;
  if (lockFd_ >= 0) ::close(lockFd_);
}

CopyRole RunningCopy::Start(const QString& programFolder, const QString& commandLine, std::int64_t waitMs) {
  const QString lockPath = CopyLockPath(programFolder);
  const QString socketPath = CopySocketPath(programFolder);
  const QByteArray request = RequestBytes(CommandLineLogFile(commandLine, QDir::currentPath()));
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const int fd = TakeLock(lockPath);
    if (fd == -2) return CopyRole::First;  // no private folder for a lock: start as ever
    if (fd >= 0) {
      lockFd_ = fd;
      break;
    }
    if (HandRequest(socketPath, request, clock, waitMs)) return CopyRole::HandedOver;
    if (clock.elapsed() >= waitMs) return CopyRole::OtherBusy;
    QThread::msleep(ulong(std::min<std::int64_t>(kRetryMs, waitMs - clock.elapsed())));
  }
  // The lock is ours, so a socket left at the name is a dead copy's.
  QLocalServer::removeServer(socketPath);
  server_ = new QLocalServer;
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &RunningCopy::takeConnections);
  server_->listen(socketPath);
  idleCheck_ = new QTimer(this);
  idleCheck_->setInterval(kIdleCheckMs);
  connect(idleCheck_, &QTimer::timeout, this, &RunningCopy::serveWhenIdle);
  return CopyRole::First;
}

int RunningCopy::Waiting() const {
  return int(std::count_if(requests_.begin(), requests_.end(), [](const Request* r) { return r->whole && r->socket; }));
}

void RunningCopy::takeConnections() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    auto* request = new Request;
    request->socket = socket;
    request->age.start();
    requests_.append(request);
    connect(socket, &QLocalSocket::readyRead, this, [this, request] { readRequest(request); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
  BringToFront();
}

void RunningCopy::drop(Request* request) {
  requests_.removeOne(request);
  if (request->socket) {
    request->socket->disconnect(this);
    request->socket->disconnectFromServer();
  }
  delete request;
}

void RunningCopy::serveWhenIdle() {
  for (Request* r : QList<Request*>(requests_)) {
    if (!r->socket || (!r->whole && r->age.elapsed() > kRequestMs)) drop(r);
  }
  if (requests_.isEmpty()) {
    idleCheck_->stop();
    return;
  }
  Request* next = requests_.first();
  if (!next->whole || !ProgramIdle()) return;
  requests_.removeFirst();
  const QPointer<QLocalSocket> socket = next->socket;
  const QString path = next->path;
  if (socket) socket->disconnect(this);
  delete next;
  BringToFront();
  // The start named a ".Dat" file: it opens as the command line's does. A
  // start that named nothing else (or "-autodial") only brought the window.
  if (!path.isEmpty() && path.contains(QLatin1String(".Dat"), Qt::CaseInsensitive) && OpenLog) OpenLog(path);
  if (socket) {
    socket->write(QByteArray(1, kDone));
    socket->flush();
    socket->disconnectFromServer();
  }
}

}  // namespace zurozi
