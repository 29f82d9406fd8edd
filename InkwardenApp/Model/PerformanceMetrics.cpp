/*
 * Records timing measurements: each record() queues a job on executor_ that logs the metric and,
 * when a metrics file is configured, appends one CSV row of UTC time, metric, milliseconds and
 * context. A file is configured only when INKWARDEN_LOCAL_METRICS is exactly "1" and a support
 * directory is given. The first row creates the file whole through a linked temporary, and later
 * rows are appended with O_APPEND.
 */
#include "InkwardenApp/Model/PerformanceMetrics.h"

#include "InkwardenApp/Platform/FileDescriptor.h"
#include "InkwardenApp/Platform/DecimalText.h"
#include "InkwardenApp/Platform/Log.h"
#include "InkwardenApp/Platform/Paths.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace inkwarden {

namespace {

const Log log{"Performance"};

std::string timeStamp(std::chrono::system_clock::time_point time) {
    // Flooring to whole seconds truncates the fraction rather than rounding it up into the next
    // second.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(buffer, length);
}

double clampedToZero(double ms) { return ms >= 0 ? ms : 0; }  // NaN counts as negative too

enum class Creation { created, failed, alreadyExists };

// Makes file with bytes as its whole content, or not at all. The file is linked into place rather
// than renamed, so that rows another process wrote in the meantime are never replaced.
Creation createWhole(const std::filesystem::path& file, std::string_view bytes) {
    // mkostemp replaces the six X's. The temporary sits beside the target, so link and rename stay
    // on one file system.
    std::string temporary = (file.parent_path() / (file.filename().string() + ".tmp-XXXXXX")).string();
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return Creation::failed;
    const bool written = writeAll(fd.get(), bytes);
    Creation result = Creation::failed;
    // The file is linked only after every byte was written and the close succeeded; otherwise the
    // temporary is removed and the result stays failed.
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
    // After a successful link the temporary name is also unlinked, leaving only the final name.
    return result;
}

}  // namespace

PerformanceMetrics::PerformanceMetrics(std::optional<std::filesystem::path> applicationSupportDirectory) {
    const char* switchValue = std::getenv("INKWARDEN_LOCAL_METRICS");
    // Any other value, such as "true" or "0", leaves local metrics off.
    if (switchValue == nullptr || std::string_view(switchValue) != "1") return;
    isLocalMetricsEnabled_ = true;
    // Without a directory, metricsFileURL_ stays empty and write() only logs.
    if (!applicationSupportDirectory) return;
    const auto directory = *applicationSupportDirectory / "Inkwarden";
    std::error_code ignored;
    // A failure here is ignored; it shows up later as a logged append error.
    std::filesystem::create_directories(directory, ignored);
    metricsFileURL_ = directory / "perf-metrics.csv";
}

void PerformanceMetrics::record(std::string metric, double ms, std::string context) {
    executor_.submit([this, metric = std::move(metric), ms, context = std::move(context)] {
        write(metric, ms, context);
    });
}

std::string PerformanceMetrics::csvRow(std::chrono::system_clock::time_point time, const std::string& metric,
                                       double ms, const std::string& context) {
    return timeStamp(time) + "," + metric + "," + decimalText(ms, 3) + "," + context + "\n";
}

void PerformanceMetrics::write(const std::string& metric, double ms, const std::string& context) {
    std::string sanitizedContext = context;
    // Commas in the context would add columns, so they become semicolons, keeping four fields per
    // row.
    std::replace(sanitizedContext.begin(), sanitizedContext.end(), ',', ';');
    const double value = clampedToZero(ms);
    // The log keeps two decimals, while the CSV row keeps three.
    log.info("metric=" + metric + " ms=" + decimalText(value, 2) + " context=" + sanitizedContext);
    if (!metricsFileURL_) return;
    append(csvRow(std::chrono::system_clock::now(), metric, value, sanitizedContext));
}

void PerformanceMetrics::append(const std::string& row) {
    const std::filesystem::path& file = *metricsFileURL_;
    std::error_code error;
    // If the existence check itself errors, it counts as missing, and createWhole settles whether
    // the file is really there.
    if (!std::filesystem::exists(file, error)) {
        // A failed first write goes unreported; a file that appeared meanwhile takes the row below.
        if (createWhole(file, row) != Creation::alreadyExists) return;
    }
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    // errno is taken at once, before any later call can overwrite it.
    int failure = fd.get() < 0 ? errno : 0;
    if (fd.get() >= 0) {
        if (!writeAll(fd.get(), row)) failure = errno;
        // A close error is reported only when the open and write succeeded.
        if (const int closeError = fd.close(); failure == 0) failure = closeError;
    }
    if (failure != 0) log.error(std::string("Failed to append local metrics: ") + g_strerror(failure));
}

}  // namespace inkwarden
