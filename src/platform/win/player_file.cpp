#include "platform/win/player_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/win/directory.h"

void (*g_PlayerFileStep)(const char* path, int after) = nullptr;
int (*g_PlayerFileFault)(const char* step, const char* path, int attempt) = nullptr;

namespace {

char g_Error[1200] = "";

void SetError(const char* what, const std::string& path, int error)
{
    std::snprintf(g_Error, sizeof(g_Error), "\"%s\" %s: %s", path.c_str(), what,
                  error ? std::strerror(error) : "no reason given");
}

void Step(const std::string& path, int after)
{
    if (g_PlayerFileStep)
        g_PlayerFileStep(path.c_str(), after);
}

bool Missing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// A refusal a test asks for at this attempt of a step: the call is not made and fails with it.
bool Fault(const char* step, const std::string& path, int attempt)
{
    const int error = g_PlayerFileFault ? g_PlayerFileFault(step, path.c_str(), attempt) : 0;
    if (error)
        errno = error;
    return error != 0;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is on the disk only once its folder is: without this a power cut may bring the
// old file back, or leave neither.
void SyncFolderOf(const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (Fault("folder sync", folder, 0))
        return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a folder (EINVAL): their renames are as safe as they get.
    ::fsync(fd);
    ::close(fd);
}

int g_RunLock = -1;

// The folders this process holds, each once whatever the holds nested in it.
struct HeldFolder {
    unsigned long long dev, ino;
    int fd, depth;
};
constexpr int kHeldFolders = 8;
HeldFolder g_Held[kHeldFolders];
int g_HeldCount = 0;
// 1 ms each: a holder writes a few small files; one still holding after this is stopped,
// and the player must not see the game freeze for it.
constexpr int kFolderLockWaits = 2000;
// After a folder was kept busy that long, a lock tried within this span does not wait again:
// one stopped copy must not cost a wait per file (the pilots page looks at ten).
constexpr long long kBusyMemoryMs = 10000;
long long g_BusyUntilMs = 0;
// The run lock is shared within about this many milliseconds, or not at all.
constexpr int kRunLockWaits = 2000;

long long NowMs()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

void PauseOneMs()
{
    struct timespec t = {0, 1000000L};
    nanosleep(&t, nullptr);
}

} // namespace

bool IsPassingFileError(int error)
{
    return error == EINTR || error == EAGAIN || error == EMFILE || error == ENFILE || error == EBUSY ||
           error == ENOMEM || error == ETXTBSY;
}

void PauseBeforeRetry(int attempt)
{
    struct timespec t = {0, 20000000L * (attempt + 1)};
    nanosleep(&t, nullptr);
}

const char* PlayerFileError()
{
    return g_Error;
}

bool PlayerFileMayExist(const char* path)
{
    struct stat st;
    return path && (::stat(NormalizePath(path).c_str(), &st) == 0 || !Missing(errno));
}

PlayerFileRead ReadPlayerFile(const char* path, std::string* bytes, size_t limit)
{
    bytes->clear();
    const std::string file = NormalizePath(path);
    int error = 0;
    for (int attempt = 0; attempt < kPlayerFileTries; ++attempt) {
        errno = 0;
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (f) {
            char buffer[4096];
            size_t n;
            bool big = false;
            while (!big && (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
                bytes->append(buffer, n);
                big = bytes->size() > limit;
            }
            const bool failed = std::ferror(f) != 0;
            error = errno;
            std::fclose(f);
            if (big) {
                SetError("is larger than it can be", file, EFBIG);
                bytes->clear();
                return PLAYER_FILE_REFUSED;
            }
            if (!failed)
                return PLAYER_FILE_READ;
            bytes->clear();
        } else {
            error = errno;
            if (Missing(error))
                return PLAYER_FILE_MISSING;
        }
        if (!IsPassingFileError(error))
            break;
        PauseBeforeRetry(attempt);
    }
    SetError("cannot be read", file, error);
    return PLAYER_FILE_REFUSED;
}

bool CloseWrittenFile(std::FILE* f, int attempt)
{
    if (!f)
        return false;
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    // A character device (a terminal, /dev/null) cannot be synced and needs not be.
    if (ok && (Fault("sync", "", attempt) || fsync(fileno(f)) != 0) && errno != EINVAL && errno != EROFS)
        ok = false;
    const int error = errno;
    if (std::fclose(f) != 0)
        ok = false;
    else if (!ok)
        errno = error;
    return ok;
}

bool WritePlayerTempFile(const char* path, const void* data, size_t size)
{
    if (!path)
        return false;
    const std::string temp = NormalizePath(path) + ".tmp";
    Step(temp, 0);
    bool ok = false;
    for (int attempt = 0; attempt < kPlayerFileTries && !ok; ++attempt) {
        errno = 0;
        std::FILE* f = Fault("open", temp, attempt) ? nullptr : std::fopen(temp.c_str(), "wb");
        if (!f) {
            const int error = errno;
            SetError("cannot be opened for writing", temp, error);
            if (!IsPassingFileError(error))
                break;
            PauseBeforeRetry(attempt);
            continue;
        }
        const bool written = size == 0 || (data && std::fwrite(data, size, 1, f) == 1);
        // The close counts too: buffered bytes that never reach the disk are a failed write.
        const bool closed = CloseWrittenFile(f, attempt);
        ok = written && closed;
        if (!ok) {
            const int error = errno;
            SetError("cannot be written", temp, error);
            if (!IsPassingFileError(error))
                break;
            PauseBeforeRetry(attempt);
        }
    }
    if (!ok)
        std::remove(temp.c_str());
    Step(temp, 1);
    return ok;
}

bool RenamePlayerFile(const char* from, const char* to)
{
    const std::string a = NormalizePath(from), b = NormalizePath(to);
    Step(a, 0);
    bool ok = false;
    int error = 0;
    for (int attempt = 0; attempt < kPlayerFileTries; ++attempt) {
        if (!Fault("rename", a, attempt) && std::rename(a.c_str(), b.c_str()) == 0) {
            ok = true;
            break;
        }
        error = errno;
        if (!IsPassingFileError(error))
            break;
        PauseBeforeRetry(attempt);
    }
    if (ok)
        SyncFolderOf(b);
    else
        SetError(("cannot be renamed to \"" + b + "\"").c_str(), a, error);
    Step(a, 1);
    return ok;
}

bool RemovePlayerFile(const char* path)
{
    const std::string file = NormalizePath(path);
    struct stat st;
    if (::lstat(file.c_str(), &st) != 0 && Missing(errno))
        return true;
    Step(file, 0);
    int error = 0;
    for (int attempt = 0; attempt < kPlayerFileTries; ++attempt) {
        if ((!Fault("remove", file, attempt) && std::remove(file.c_str()) == 0) || Missing(errno)) {
            error = 0;
            break;
        }
        error = errno;
        if (!IsPassingFileError(error))
            break;
        PauseBeforeRetry(attempt);
    }
    Step(file, 1);
    if (error)
        SetError("cannot be removed", file, error);
    return error == 0;
}

bool WritePlayerFile(const char* path, const void* data, size_t size)
{
    // Another copy writing this file uses the same temporary file: one at a time.
    const PlayerFolderLock lock(path);
    if (!path || !lock.Held() || !WritePlayerTempFile(path, data, size))
        return false;
    const std::string temp = NormalizePath(path) + ".tmp";
    if (RenamePlayerFile(temp.c_str(), path))
        return true;
    const std::string why = g_Error;
    RemovePlayerFile(temp.c_str());
    std::snprintf(g_Error, sizeof(g_Error), "%s", why.c_str());
    return false;
}

RunLock TakeRunLock()
{
    ReleaseRunLock();
    g_RunLock = ::open(kRunLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (g_RunLock < 0) {
        SetError("cannot be made", kRunLockFile, errno);
        return RUN_LOCK_NONE;
    }
    int r;
    while ((r = ::flock(g_RunLock, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r == 0)
        return RUN_LOCK_ALONE;
    ShareRunLock();
    return RUN_LOCK_SHARED;
}

bool ShareRunLock()
{
    if (g_RunLock < 0)
        return false;
    // Waits a little while a copy starting beside this one clears what lies about; one
    // stopped in its start must not hold every later start.
    for (int wait = 0; wait <= kRunLockWaits; ++wait) {
        const bool injected = Fault("lock", kRunLockFile, wait);
        if (!injected && ::flock(g_RunLock, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            break;
        if (!injected)
            PauseOneMs();
    }
    SetError("is held by another copy of the game that does not finish its start", kRunLockFile, errno);
    return false;
}

void ReleaseRunLock()
{
    if (g_RunLock >= 0)
        ::close(g_RunLock);
    g_RunLock = -1;
}

PlayerFolderLock::PlayerFolderLock(const char* file)
{
    if (!file)
        return;
    const std::string folder = FolderOf(NormalizePath(file));
    // A folder not there (or not to be opened) holds nothing of another copy's: the steps
    // themselves meet the refusal and tell it.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    for (int i = 0; i < g_HeldCount; ++i)
        if (g_Held[i].dev == dev_ && g_Held[i].ino == ino_) {
            // Held already by this process: a second lock of its own would wait for ever.
            ::close(fd);
            ++g_Held[i].depth;
            entered_ = true;
            return;
        }
    // Never reached: the game holds one or two folders at once.
    if (g_HeldCount == kHeldFolders) {
        ::close(fd);
        return;
    }
    int error = 0;
    const int waits = NowMs() < g_BusyUntilMs ? 0 : kFolderLockWaits;
    for (int wait = 0;; ++wait) {
        const bool injected = Fault("lock", folder, wait);
        if (!injected && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            error = 0;
            break;
        }
        error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || wait >= waits)
            break;
        // An injected refusal costs no wait: a test asks for the whole wait at once.
        if (!injected)
            PauseOneMs();
    }
    if (error == EWOULDBLOCK) {
        g_BusyUntilMs = NowMs() + kBusyMemoryMs;
        SetError("is kept busy by another copy of the game", folder, error);
        held_ = false;
        ::close(fd);
        return;
    }
    // A file system without locks (some network ones): as safe as it gets there.
    if (error) {
        ::close(fd);
        return;
    }
    g_Held[g_HeldCount++] = {dev_, ino_, fd, 1};
    entered_ = true;
}

PlayerFolderLock::~PlayerFolderLock()
{
    if (!entered_)
        return;
    for (int i = 0; i < g_HeldCount; ++i)
        if (g_Held[i].dev == dev_ && g_Held[i].ino == ino_) {
            if (--g_Held[i].depth == 0) {
                ::close(g_Held[i].fd);
                g_Held[i] = g_Held[--g_HeldCount];
            }
            return;
        }
}
