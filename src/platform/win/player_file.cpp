#include "platform/win/player_file.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/win/directory.h"

void (*g_PlayerFileStep)(const char* path, int after) = nullptr;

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

bool CloseWrittenFile(std::FILE* f)
{
    if (!f)
        return false;
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    // A character device (a terminal, /dev/null) cannot be synced and needs not be.
    if (ok && fsync(fileno(f)) != 0 && errno != EINVAL && errno != EROFS)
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
        std::FILE* f = std::fopen(temp.c_str(), "wb");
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
        const bool closed = CloseWrittenFile(f);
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
    for (int attempt = 0; attempt < kPlayerFileTries; ++attempt) {
        if (std::rename(a.c_str(), b.c_str()) == 0) {
            ok = true;
            break;
        }
        const int error = errno;
        if (!IsPassingFileError(error)) {
            SetError(("cannot be renamed to \"" + b + "\"").c_str(), a, error);
            break;
        }
        PauseBeforeRetry(attempt);
    }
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
        if (std::remove(file.c_str()) == 0 || Missing(errno)) {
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
    if (!path || !WritePlayerTempFile(path, data, size))
        return false;
    const std::string temp = NormalizePath(path) + ".tmp";
    if (RenamePlayerFile(temp.c_str(), path))
        return true;
    const std::string why = g_Error;
    RemovePlayerFile(temp.c_str());
    std::snprintf(g_Error, sizeof(g_Error), "%s", why.c_str());
    return false;
}
