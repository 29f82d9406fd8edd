#include "InkwardenApp/Model/Diagnostics/PerformanceMetrics.h"

#include "InkwardenApp/Platform/DecimalText.h"
#include "InkwardenApp/Platform/FileDescriptor.h"
#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Paths.h"

#include <glib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <system_error>
#include <utility>

namespace inkwarden {

namespace {

const Log log{"Performance"};

std::string timeStamp(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

double clampedToZero(double ms) { return ms >= 0 ? ms : 0; }  // NaN counts as negative too

enum class Creation { created, failed, alreadyExists };

// Temporary files carry the id of the process that made them, so that one left by a process that
// was killed can be told from one that another reader is writing at this moment.
std::string temporaryPrefix(const std::filesystem::path& file) { return file.filename().string() + ".tmp-"; }

void removeTemporariesOfEndedProcesses(const std::filesystem::path& file) {
    const std::string prefix = temporaryPrefix(file);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        const std::string_view rest = std::string_view(name).substr(prefix.size());
        pid_t pid = 0;
        const auto [end, parsed] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        const bool named = parsed == std::errc() && pid > 0 && end != rest.data() + rest.size() && *end == '-';
        if (named && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        std::filesystem::remove(entry.path(), error);
    }
}

// Makes file with bytes as its whole content, or not at all. The file is linked into place rather
// than renamed, so that rows another process wrote in the meantime are never replaced.
Creation createWhole(const std::filesystem::path& file, std::string_view bytes) {
    std::string temporary =
        (file.parent_path() / (temporaryPrefix(file) + std::to_string(::getpid()) + "-XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return Creation::failed;
    const bool written = writeAll(fd.get(), bytes);
    Creation result = Creation::failed;
    if (fd.close() == 0 && written) {
        if (::link(temporary.c_str(), file.c_str()) == 0) {
            result = Creation::created;
        } else if (errno == EEXIST) {
            result = Creation::alreadyExists;
        } else if (::rename(temporary.c_str(), file.c_str()) == 0) {
            // A file system without hard links.
            return Creation::created;
        }
    }
    ::unlink(temporary.c_str());
    return result;
}

// Cuts off a last row that has no line end: a process killed while it appended (a kill stops a
// write at a page boundary) or a disk that filled up leaves such a fragment, and the next row
// would otherwise continue it.
void dropTornLastRow(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size == 0) return;
    char last = '\n';
    if (::pread(fd, &last, 1, status.st_size - 1) != 1 || last == '\n') return;
    // Rows are far shorter than this; a longer last line is nobody's row and stays.
    char tail[4096];
    const off_t start = std::max<off_t>(0, status.st_size - static_cast<off_t>(sizeof tail));
    const ssize_t count = ::pread(fd, tail, static_cast<std::size_t>(status.st_size - start), start);
    if (count <= 0) return;
    const std::string_view text(tail, static_cast<std::size_t>(count));
    const std::size_t lineEnd = text.rfind('\n');
    if (lineEnd == std::string_view::npos && start > 0) return;
    const off_t keep = lineEnd == std::string_view::npos ? 0 : start + static_cast<off_t>(lineEnd) + 1;
    if (::ftruncate(fd, keep) != 0) return;
}

// What appendRow returns for a FIFO, a device or a socket in the file's place.
constexpr int notARegularFile = -1;

std::string failureText(int failure) {
    return failure == notARegularFile ? std::string("not a regular file") : std::string(g_strerror(failure));
}

// Appends row to file in one write; returns 0, notARegularFile, or the errno of the failure. A row
// that only partly reached the file (the disk filled up during the write) is cut off again, so the
// file never holds a torn row that the next one would continue. Only a regular file is written: a
// FIFO would hold this thread, and with it the reader's quitting, once its buffer filled.
int appendRow(const std::filesystem::path& file, std::string_view row, bool checkLastRow) {
    FileDescriptor fd(
        ::open(file.c_str(), (checkLastRow ? O_RDWR : O_WRONLY) | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return errno == ENXIO ? notARegularFile : errno;
    struct stat attributes {};
    if (::fstat(fd.get(), &attributes) != 0) return errno;
    if (!S_ISREG(attributes.st_mode)) return notARegularFile;
    if (checkLastRow) dropTornLastRow(fd.get());
    std::size_t written = 0;
    int failure = 0;
    while (written < row.size()) {
        const ssize_t count = ::write(fd.get(), row.data() + written, row.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            failure = count < 0 ? errno : EIO;
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (failure != 0 && written > 0) {
        // After an append the offset is the end of what this write added.
        const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
        if (end >= static_cast<off_t>(written)) ::ftruncate(fd.get(), end - static_cast<off_t>(written));
    }
    if (const int closeError = fd.close(); failure == 0) failure = closeError;
    return failure;
}

}  // namespace

PerformanceMetrics::PerformanceMetrics(std::optional<std::filesystem::path> applicationSupportDirectory) {
    const char* switchValue = std::getenv("INKWARDEN_LOCAL_METRICS");
    if (switchValue == nullptr || std::string_view(switchValue) != "1") return;
    isLocalMetricsEnabled_ = true;
    if (!applicationSupportDirectory) return;
    const auto directory = *applicationSupportDirectory / "Inkwarden";
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    metricsFileURL_ = directory / "perf-metrics.csv";
}

void PerformanceMetrics::record(std::string metric, double ms, std::string context) {
    executor_.submit(
        [this, metric = std::move(metric), ms, context = std::move(context)] { write(metric, ms, context); });
}

std::string PerformanceMetrics::csvRow(std::chrono::system_clock::time_point time, const std::string& metric, double ms,
                                       const std::string& context) {
    return timeStamp(time) + "," + metric + "," + decimalText(ms, 3) + "," + context + "\n";
}

void PerformanceMetrics::write(const std::string& metric, double ms, const std::string& context) {
    std::string sanitizedContext = context;
    std::replace(sanitizedContext.begin(), sanitizedContext.end(), ',', ';');
    const double value = clampedToZero(ms);
    log.info("metric=" + metric + " ms=" + decimalText(value, 2) + " context=" + sanitizedContext);
    if (!metricsFileURL_) return;
    append(csvRow(std::chrono::system_clock::now(), metric, value, sanitizedContext));
}

void PerformanceMetrics::append(const std::string& row) {
    const std::filesystem::path& file = *metricsFileURL_;
    // Once per run: a run killed while it created the file leaves its temporary file behind.
    if (!checkedLastRow_) removeTemporariesOfEndedProcesses(file);
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        // A failed first write goes unreported; a file that appeared meanwhile takes the row below.
        if (createWhole(file, row) != Creation::alreadyExists) return;
    }
    // Once per run: only a run that ended in the middle of a row leaves one torn.
    const int failure = appendRow(file, row, !checkedLastRow_);
    checkedLastRow_ = true;
    // A full disk fails every row: the log says so once, and again only after rows were written.
    if (failure == 0) {
        appendFailureReported_ = false;
    } else if (!appendFailureReported_) {
        appendFailureReported_ = true;
        log.error("Failed to append local metrics: " + failureText(failure));
    }
}

}  // namespace inkwarden
