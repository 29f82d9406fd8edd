/*
 * Tests DocumentRenderService, which reads a file under a byte limit, renders it on its own worker
 * thread and answers through the VirtualScheduler, so pauses run on virtual time while reading and
 * rendering are real. A missing or unreadable file is read again after pauses of retryDelay: an
 * answer at 70 ms means three reads 35 ms apart. Results are cached under the canonical path with
 * a fingerprint of size, modification time and file number, and kept in least-recently-used order
 * up to maxCacheEntries. The fixture records each answer with the virtual millisecond it arrived,
 * and settle drives the scheduler through the pauses. Later fixtures swap the renderer for a
 * scripted engine or the real helper pool to test previews, cancellation and time limits.
 */
#include "InkwardenApp/Model/Rendering/DocumentRenderService.h"
#include "InkwardenApp/Model/Rendering/RenderHelperPool.h"
#include "InkwardenApp/Platform/VirtualScheduler.h"
#include "InkwardenCore/DocumentOpening.h"
#include "InkwardenCore/MarkdownRenderer.h"

#include "support/SlowDocuments.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace inkwarden {

// GoogleTest finds this overload in the result's namespace. It prints the text's size and only the
// first 80 characters of the html, or the error's numeric value, so a failed expectation on a
// document of up to 10 MB stays readable.
void PrintTo(const DocumentRenderResult& result, std::ostream* out) {
    if (result.isSuccess()) {
        *out << "success(" << result.document().text.size() << " bytes of text, html "
             << ::testing::PrintToString(result.document().html.str().substr(0, 80)) << ")";
    } else {
        *out << "failure(" << static_cast<int>(result.error()) << ")";
    }
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TemporaryDirectory;
using test::writeFile;

// Default byte limit. A file of exactly this size is accepted; one byte more is refused as
// tooLarge.
constexpr std::int64_t documentLimit = 10'000'000;

DocumentRenderResult failure(DocumentReadError error) { return DocumentRenderResult::failure(error); }

// Reads st_mtim with its nanoseconds. EXPECT rather than ASSERT, so on failure the test goes on
// with a zeroed time.
struct timespec modificationTime(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0);
    return status.st_mtim;
}

void setModificationTime(const fs::path& path, struct timespec time) {
    // The first entry is the access time, left as it is by UTIME_OMIT. The second sets the
    // modification time exactly, fraction included. Flags 0 follows symbolic links.
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Virtual time and a real worker thread; the renderer is the real one, counted.
class DocumentRenderServiceTest : public ::testing::Test {
protected:
    // An answer and the virtual milliseconds since the fixture's start at which its callback ran.
    struct Answer {
        DocumentRenderResult result;
        long atMs;
    };

    // Sends a request whose answer is appended to answers.
    RenderRequest request(const fs::path& path, std::int64_t maxBytes = documentLimit) {
        // The returned handle is the request. Callers keep it alive until the answer arrives,
        // because a dropped handle is never answered.
        return service.render(path, maxBytes, [this](DocumentRenderResult result) {
            answers.push_back({std::move(result), elapsedMs()});
        });
    }

    // Runs the service's answers and moves virtual time through its pauses until count answers
    // have arrived.
    void settle(std::size_t count) {
        // runUntil stops once enough answers are in or a retry pause is waiting. Advancing by
        // retryDelay fires that pause. For a missing file this gives answer times of 0, 35 and 70
        // ms. The ASSERT fails if runUntil gives up with neither.
        for (;;) {
            ASSERT_TRUE(scheduler.runUntil([&] { return answers.size() >= count || scheduler.pendingTimers() > 0; }));
            if (answers.size() >= count) return;
            scheduler.advance(DocumentRenderService::retryDelay);
        }
    }

    // One request, settled; its result.
    DocumentRenderResult renderNow(const fs::path& path, std::int64_t maxBytes = documentLimit) {
        // Held in a local until settle returns, so the request is not dropped before it is
        // answered.
        const auto handle = request(path, maxBytes);
        settle(answers.size() + 1);
        return answers.back().result;
    }

    // Built with the same renderMarkdownDocument the fixture's renderer calls, so a comparison
    // checks both the text read and what the render makes of it.
    DocumentRenderResult rendered(const std::string& text) {
        return DocumentRenderResult::success(text, DocumentRenderService::renderMarkdownDocument(text));
    }

    fs::path file(const std::string& name, const std::string& text) {
        const fs::path path = directory / name;
        writeFile(path, text);
        return path;
    }

    // cacheOrder reports canonical keys, so expected paths go through the same canonicalKey before
    // they are compared.
    std::vector<fs::path> keys(std::initializer_list<fs::path> paths) {
        std::vector<fs::path> result;
        for (const auto& path : paths) result.push_back(DocumentRenderService::canonicalKey(path));
        return result;
    }

    // Integer division by 1ms truncates to whole virtual milliseconds.
    long elapsedMs() const { return (scheduler.now() - start) / 1ms; }

    // Looks now and then, for up to a minute, for what another thread does without posting to the
    // scheduler (a render handed to an engine, a helper started); returns whether it happened.
    static bool eventually(const std::function<bool()>& happened) {
        // Polls in real time, 1 ms at a time up to 60,000 times, and checks once more after the
        // loop so a late success still counts.
        for (int poll = 0; poll < 60'000 && !happened(); ++poll) std::this_thread::sleep_for(1ms);
        return happened();
    }

    VirtualScheduler scheduler;
    const TimePoint start = scheduler.now();
    TemporaryDirectory directory;
    std::vector<Answer> answers;
    // Atomic because the renderer runs on the service's thread while the test reads the count.
    std::atomic<int> renders{0};
    // Holds the service's thread inside the render of a document that starts with "# gate".
    std::shared_future<void> gate;
    // Declared after gate and renders, so both exist when the lambda first runs, and the service
    // is destroyed before them.
    DocumentRenderService service{scheduler, [this](std::string_view text) {
                                      ++renders;
                                      // Only gate.md starts with "# gate", and the test that
                                      // writes it sets gate first.
                                      if (text.starts_with("# gate")) gate.wait();
                                      return DocumentRenderService::renderMarkdownDocument(text);
                                  }};
};

TEST_F(DocumentRenderServiceTest, TheSizeLimitAcceptsExactlyMaxBytesAndATooLargeFileIsTriedOnce) {
    std::string text;
    while (text.size() < 10'000'000) text += std::string(79, 'a') + "\n";
    text.resize(10'000'000);
    const fs::path exact = file("exact.md", text);
    const fs::path over = file("over.md", text + "b");

    EXPECT_EQ(renderNow(exact), rendered(text));
    EXPECT_EQ(renderNow(over), failure(DocumentReadError::tooLarge));
    // A file that is too large is refused at the first read, without the retry pauses a missing
    // file gets.
    EXPECT_EQ(answers.back().atMs, 0);  // no pause: a single attempt
    // The failure forgot nothing but its own key.
    EXPECT_EQ(service.cacheOrder(), keys({exact}));
}

TEST_F(DocumentRenderServiceTest, AMissingFileIsReadThreeTimesOverSeventyMilliseconds) {
    struct Case {
        const char* name;
        std::optional<int> fileAppearsAfterAttempt;
        DocumentRenderResult expected;
        long answeredAtMs;
    };
    const Case cases[] = {
        {"stays missing", std::nullopt, failure(DocumentReadError::notFound), 70},
        {"back before the second read", 1, rendered("# back\n"), 35},
        {"back before the third read", 2, rendered("# back\n"), 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = directory / "missing.md";
        fs::remove(path);
        answers.clear();
        const TimePoint begin = scheduler.now();
        const auto handle = request(path);
        // Each round runs until the request is answered or its pause is pending, then writes the
        // file if this case wants it. Advancing 34 ms checks that the pause has not yet ended; 1
        // ms more fires it at 35.
        for (int attempt = 1; answers.empty(); ++attempt) {
            ASSERT_TRUE(scheduler.runUntil([&] { return !answers.empty() || scheduler.pendingTimers() > 0; }));
            if (!answers.empty()) break;
            if (c.fileAppearsAfterAttempt == attempt) writeFile(path, "# back\n");
            scheduler.advance(34ms);
            EXPECT_TRUE(answers.empty());
            scheduler.advance(1ms);
        }
        EXPECT_EQ(answers.front().result, c.expected);
        EXPECT_EQ((scheduler.now() - begin) / 1ms, c.answeredAtMs);
    }
}

// A request waiting in a pause holds up no one: the present file is answered at 0 ms while the
// missing one waits.
TEST_F(DocumentRenderServiceTest, OtherRequestsRunDuringAPauseAndSeeTheCacheItChanged) {
    const fs::path present = file("present.md", "# present\n");
    const fs::path missing = directory / "missing.md";
    const auto waiting = request(missing);
    const auto other = request(present);
    ASSERT_TRUE(scheduler.runUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].result, rendered("# present\n"));
    EXPECT_EQ(answers[0].atMs, 0);

    // During the second pause another request caches the missing file; the last attempt re-reads
    // the cache and finds it.
    scheduler.advance(35ms);
    // Advancing 35 ms runs the second read, which fails again and starts the second pause; waiting
    // for its timer puts the test inside that pause.
    ASSERT_TRUE(scheduler.runUntil([&] { return scheduler.pendingTimers() == 1; }));
    writeFile(missing, "# now here\n");
    // A fresh request finds the now-present file, renders it and caches it at 35 ms. The waiting
    // request's third read at 70 ms then matches that entry, so the render count does not move.
    const auto filler = request(missing);
    ASSERT_TRUE(scheduler.runUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[1].result, rendered("# now here\n"));
    EXPECT_EQ(answers[1].atMs, 35);
    const int rendersBefore = renders;
    settle(3);
    EXPECT_EQ(answers[2].result, rendered("# now here\n"));
    EXPECT_EQ(answers[2].atMs, 70);
    EXPECT_EQ(renders, rendersBefore);
}

// cacheOrder runs from least to most recently used, so a hit on a moves it behind b without a
// second render.
TEST_F(DocumentRenderServiceTest, AnUnchangedFileIsServedFromTheCacheAndBecomesMostRecent) {
    const fs::path a = file("a.md", "# A\n\ntext\n");
    const fs::path b = file("b.md", "# B\n");
    const auto first = renderNow(a);
    renderNow(b);
    EXPECT_EQ(service.cacheOrder(), keys({a, b}));
    EXPECT_EQ(renders, 2);

    EXPECT_EQ(renderNow(a), first);
    EXPECT_EQ(renders, 2);
    EXPECT_EQ(service.cacheOrder(), keys({b, a}));
}

TEST_F(DocumentRenderServiceTest, TheFingerprintIsSizeTimeWithItsFractionAndFileNumber) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&, const std::string& newText)> change;
        bool servedFromCache;
    };
    const Case cases[] = {
        // Content changed in place while size, time and file number stay: the old rendering stays.
        {"same size, time and file",
         [](const fs::path& path, const std::string& text) {
             // The new text is the same length as the old, and the old time is restored, so the
             // fingerprint is unchanged.
             const auto time = modificationTime(path);
             writeFile(path, text);
             setModificationTime(path, time);
         },
         true},
        {"time differs in its fraction only",
         [](const fs::path& path, const std::string& text) {
             auto time = modificationTime(path);
             writeFile(path, text);
             // Shifts the time by 1000 ns, wrapping within the second, so only the fraction
             // differs.
             time.tv_nsec = (time.tv_nsec + 1000) % 1'000'000'000;
             setModificationTime(path, time);
         },
         false},
        // A save by replacement brings a new file number even when size and time match.
        {"replaced by another file",
         [](const fs::path& path, const std::string& text) {
             const auto time = modificationTime(path);
             const fs::path temporary = path.string() + ".tmp";
             writeFile(temporary, text);
             setModificationTime(temporary, time);
             // Renaming over the path puts a different file, with its own file number, in its
             // place.
             fs::rename(temporary, path);
         },
         false},
        {"size differs",
         [](const fs::path& path, const std::string& text) {
             const auto time = modificationTime(path);
             writeFile(path, text + "\n");
             setModificationTime(path, time);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = file(std::string(c.name) + ".md", "# one\n");
        const auto before = renderNow(path);
        c.change(path, "# two\n");
        const auto after = renderNow(path);
        if (c.servedFromCache) {
            EXPECT_EQ(after, before);
        } else {
            // A fresh render shows the new text, whose first six bytes are the whole new content.
            EXPECT_EQ(after.document().text.str().substr(0, 6), "# two\n");
        }
    }
}

// The failed read drops doc.md's entry but leaves other.md's.
TEST_F(DocumentRenderServiceTest, AFailedReadForgetsTheFileSoItsReturnIsRenderedAgain) {
    const fs::path path = file("doc.md", "# doc\n");
    const fs::path other = file("other.md", "# other\n");
    renderNow(path);
    renderNow(other);
    // Moved away and back, the file keeps its size, time and number: only the forgotten entry
    // makes the service render it again.
    fs::rename(path, directory / "away");
    EXPECT_EQ(renderNow(path), failure(DocumentReadError::notFound));
    EXPECT_EQ(service.cacheOrder(), keys({other}));

    fs::rename(directory / "away", path);
    const int rendersBefore = renders;
    EXPECT_EQ(renderNow(path), rendered("# doc\n"));
    EXPECT_EQ(renders, rendersBefore + 1);
}

// Sixty-five files against a cache of maxCacheEntries. Stored in turn, file 0 is evicted. If file
// 0 is hit just before file 64, it moves to the recent end and file 1 is evicted instead, giving
// the order 2..63, 0, 64.
TEST_F(DocumentRenderServiceTest, TheLeastRecentlyUsedOfSixtyFiveFilesIsEvicted) {
    struct Case {
        const char* name;
        bool hitFirstBeforeTheLast;
        std::size_t evicted;
    };
    const Case cases[] = {{"stored in turn", false, 0}, {"first one hit before the last", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service per case, so entries from the earlier case do not count.
        DocumentRenderService fresh(scheduler, DocumentRenderService::renderMarkdownDocument);
        std::vector<fs::path> files;
        for (int i = 0; i < 65; ++i)
            files.push_back(file(c.name + std::to_string(i) + ".md", "# " + std::to_string(i) + "\n"));
        // Handles are kept so no request is dropped. No answer is run: cacheOrder returns only
        // after the worker has done what it was asked.
        std::vector<RenderRequest> handles;
        const auto ignore = [](DocumentRenderResult) {};
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i == 64 && c.hitFirstBeforeTheLast) handles.push_back(fresh.render(files[0], documentLimit, ignore));
            handles.push_back(fresh.render(files[i], documentLimit, ignore));
        }
        const std::vector<fs::path> order = fresh.cacheOrder();
        EXPECT_EQ(order.size(), DocumentRenderService::maxCacheEntries);
        std::vector<fs::path> expected;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i != c.evicted && !(c.hitFirstBeforeTheLast && i == 0))
                expected.push_back(DocumentRenderService::canonicalKey(files[i]));
        }
        // File 0 sits just before file 64, because its hit came before that last store.
        if (c.hitFirstBeforeTheLast) expected.insert(expected.end() - 1, DocumentRenderService::canonicalKey(files[0]));
        EXPECT_EQ(order, expected);
    }
}

// A symbolic link and a path through ".." both resolve to the target's canonical path, so one
// render serves all three and the cache holds one key.
TEST_F(DocumentRenderServiceTest, ALinkAndItsTargetShareOneEntry) {
    const fs::path target = file("target.md", "# target\n");
    fs::create_directory(directory / "sub");
    const fs::path link = directory / "sub" / "link.md";
    fs::create_symlink(target, link);

    EXPECT_EQ(renderNow(link), rendered("# target\n"));
    EXPECT_EQ(renderNow(directory / "sub" / ".." / "target.md"), rendered("# target\n"));
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(service.cacheOrder(), std::vector<fs::path>{fs::canonical(target)});
}

TEST_F(DocumentRenderServiceTest, TextIsTheWholeDecodedFileAndHTMLTheRenderedBody) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        std::string html;
        // The front matter's title when there is one; nullopt otherwise.
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"front matter stays in the text, shows as a card and names the document", "---\ntitle: T\n---\n# Body\n",
         "---\ntitle: T\n---\n# Body\n", MarkdownRenderer::renderDocument("---\ntitle: T\n---\n# Body\n").html, "T"},
        {"front matter with CR LF too", "---\r\ntitle: W\r\n---\r\n", "---\r\ntitle: W\r\n---\r\n",
         MarkdownRenderer::renderDocument("---\r\ntitle: W\r\n---\r\n").html, "W"},
        {"bytes that are not UTF-8 are read as ISO 8859-1", "caf\xE9\n", "caf\xC3\xA9\n",
         DocumentRenderService::renderMarkdownDocument("caf\xC3\xA9\n"), std::nullopt},
        {"an empty file", "", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites doc.md, but their sizes differ (24, 20, 5 and 0 bytes), so each one
        // misses the cache and is rendered anew.
        EXPECT_EQ(renderNow(file("doc.md", c.bytes)), DocumentRenderResult::success(c.text, c.html, c.title));
    }
    // The front matter's card comes before the body.
    EXPECT_TRUE(cases[0].html.starts_with("<details class=\"front-matter\">"));
    EXPECT_TRUE(cases[0].html.ends_with("<h1 id=\"body\">Body</h1>\n"));
}

TEST_F(DocumentRenderServiceTest, WhatIsNotOneVersionOfARegularFileIsUnreadable) {
    const fs::path folder = directory / "folder.md";
    fs::create_directory(folder);
    const fs::path fifo = directory / "pipe.md";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(renderNow(folder), failure(DocumentReadError::unreadable));
    // Reading a FIFO would wait for a writer and hold up every other request.
    EXPECT_EQ(renderNow(fifo), failure(DocumentReadError::unreadable));
    // Content longer than the size in the attributes, as a file that grows while it is read: the
    // fingerprint would not describe it, so it is neither shown nor cached.
    EXPECT_EQ(renderNow("/proc/self/status"), failure(DocumentReadError::unreadable));
    // Answer times count from the fixture's start. Each of the three requests takes two 35 ms
    // pauses, so they finish at 70, 140 and 210 ms.
    EXPECT_EQ(answers.back().atMs, 210);  // each tried three times
}

TEST_F(DocumentRenderServiceTest, ACancelledRequestRendersNothingButIsAnsweredFromTheCache) {
    std::promise<void> open;
    gate = open.get_future().share();
    const fs::path blocker = file("gate.md", "# gate\n");
    const fs::path cached = file("cached.md", "# cached\n");
    const fs::path changed = file("changed.md", "# changed\n");
    renderNow(cached);
    renderNow(changed);
    // The new text has a different size, so the later request for this file misses the cache.
    writeFile(changed, "# changed again\n");

    // Both requests queue behind the gate and are cancelled before they start.
    const int rendersBefore = renders;
    // Not const, so the requests behind it can be cancelled while gate.md's render holds the
    // worker.
    auto holding = request(blocker);
    auto hit = request(cached);
    auto miss = request(changed);
    hit.cancel();
    miss.cancel();
    open.set_value();
    // Five answers: the two renderNow calls, the gate document, the cached hit and the cancelled
    // miss.
    settle(5);
    EXPECT_EQ(answers[3].result, rendered("# cached\n"));
    EXPECT_EQ(answers[4].result, failure(DocumentReadError::unreadable));
    EXPECT_EQ(renders, rendersBefore + 1);  // the gate document only
    // The hit moved its file to the recent end; the cancelled miss stored nothing.
    EXPECT_EQ(service.cacheOrder(), keys({changed, blocker, cached}));
}

// The first read fails and leaves a pause pending. Cancelling clears the timer, so the second read
// runs at once and finds the file. Being cancelled, it renders nothing and is answered as
// unreadable at 0 ms.
TEST_F(DocumentRenderServiceTest, CancellingEndsThePauseAtOnceAndTheNextAttemptIsStillMade) {
    const fs::path path = directory / "late.md";
    auto handle = request(path);
    ASSERT_TRUE(scheduler.runUntil([&] { return scheduler.pendingTimers() == 1; }));
    writeFile(path, "# late\n");
    handle.cancel();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    // Answered without virtual time passing: the second attempt read the file but, cancelled,
    // rendered nothing.
    ASSERT_TRUE(scheduler.runUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers[0].result, failure(DocumentReadError::unreadable));
    EXPECT_EQ(answers[0].atMs, 0);
    EXPECT_EQ(renders, 0);
}

TEST_F(DocumentRenderServiceTest, ADroppedHandleIsNeverAnswered) {
    const fs::path path = file("doc.md", "# doc\n");
    const fs::path missing = directory / "missing.md";
    { const auto dropped = request(path); }
    auto pausing = request(missing);
    ASSERT_TRUE(scheduler.runUntil([&] { return scheduler.pendingTimers() == 1; }));
    // Assigning an empty handle drops the paused request the same way.
    pausing = RenderRequest();
    // Dropping ended the pause; the remaining attempts run and answer nobody.
    for (int attempt = 2; attempt <= DocumentRenderService::readAttempts; ++attempt) {
        service.cacheOrder();  // waits until the attempt queued last has run
        scheduler.runPosted();
    }
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    EXPECT_TRUE(answers.empty());
}

// An engine that answers by the document's first line: "# slow" runs out of time, "# broken" fails,
// "# hold" waits until the test answers it, anything else renders at once.
class ScriptedEngine final : public RenderEngine {
public:
    // Keeps a held render's stop token and callback, so the test can finish the render later from
    // its own thread.
    struct Held {
        std::stop_token stop;
        std::function<void(RenderOutcome)> done;
    };

    // Called on the service's side. The text is recorded under the lock. A held render returns
    // without answering, so the engine stays free for other requests.
    void render(std::shared_ptr<const std::string> text, std::stop_token stop,
                std::function<void(RenderOutcome)> done) override {
        {
            std::lock_guard lock(mutex);
            texts.push_back(*text);
            if (text->starts_with("# hold")) {
                held.push_back({std::move(stop), std::move(done)});
                return;
            }
        }
        // The outcome is reported outside the lock, so a callback that takes the engine's lock
        // does not deadlock.
        if (text->starts_with("# slow")) return done({RenderOutcome::Kind::tooSlow, {}});
        if (text->starts_with("# broken")) return done({RenderOutcome::Kind::failed, {}});
        done({RenderOutcome::Kind::rendered, DocumentRenderService::renderMarkdownDocument(*text)});
    }
    std::size_t renderCount() {
        std::lock_guard lock(mutex);
        return texts.size();
    }

    std::mutex mutex;
    std::vector<std::string> texts;
    std::vector<Held> held;
};

class DocumentRenderServiceEngineTest : public DocumentRenderServiceTest {
protected:
    // A raw pointer is kept for inspection while the service owns the engine. It is declared
    // first, so it exists when scripted is built.
    ScriptedEngine* engine = new ScriptedEngine;
    DocumentRenderService scripted{scheduler, std::unique_ptr<RenderEngine>(engine)};

    DocumentRenderResult renderScripted(const fs::path& path) {
        const auto handle = scripted.render(path, documentLimit, [this](DocumentRenderResult result) {
            answers.push_back({std::move(result), elapsedMs()});
        });
        settle(answers.size() + 1);
        return answers.back().result;
    }
};

// A tooSlow version is remembered apart from the cache. The second request is answered at once
// without the engine running, though cacheOrder stays empty.
TEST_F(DocumentRenderServiceEngineTest, AVersionThatRanOutOfTimeIsNotRenderedAgainUntilTheFileChanges) {
    const fs::path path = file("slow.md", "# slow\n");
    EXPECT_EQ(renderScripted(path), failure(DocumentReadError::tooSlow));
    EXPECT_EQ(answers.back().atMs, 0);  // not retried: the same text would take as long again
    EXPECT_EQ(renderScripted(path), failure(DocumentReadError::tooSlow));
    EXPECT_EQ(engine->renderCount(), 1u);
    EXPECT_TRUE(scripted.cacheOrder().empty());

    writeFile(path, "# slow, still\n");
    // A change of content, and so of fingerprint, lets the engine try again.
    EXPECT_EQ(renderScripted(path), failure(DocumentReadError::tooSlow));
    EXPECT_EQ(engine->renderCount(), 2u);
    writeFile(path, "# fixed\n");
    EXPECT_EQ(renderScripted(path), rendered("# fixed\n"));
    EXPECT_EQ(scripted.cacheOrder(), keys({path}));
}

TEST_F(DocumentRenderServiceEngineTest, ARenderThatEndsWithoutAFragmentIsUnreadable) {
    struct Case {
        const char* name;
        std::string text;
        bool keepsTheEarlierEntry;
    };
    const Case cases[] = {
        // A failed render forgets the file, as a failed read does.
        {"the render failed", "# broken\n", false},
        // A cancelled render stores nothing and forgets nothing, as a cancelled request does.
        {"the render was stopped", "# hold\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = file(std::string(c.name) + ".md", "# first\n");
        renderScripted(path);
        writeFile(path, c.text);
        auto handle = scripted.render(path, documentLimit, [this](DocumentRenderResult result) {
            answers.push_back({std::move(result), elapsedMs()});
        });
        const std::size_t before = answers.size();
        // Wait until the engine holds the render, cancel, check that the stop reached the engine,
        // then finish the render as stopped.
        if (c.keepsTheEarlierEntry) {
            ASSERT_TRUE(eventually([&] {
                std::lock_guard lock(engine->mutex);
                return !engine->held.empty();
            }));
            handle.cancel();
            std::lock_guard lock(engine->mutex);
            EXPECT_TRUE(engine->held.back().stop.stop_requested());
            engine->held.back().done({RenderOutcome::Kind::stopped, {}});
        }
        settle(before + 1);
        EXPECT_EQ(answers.back().result, failure(DocumentReadError::unreadable));
        // answers[before - 1] is the first render of this case. The same virtual millisecond shows
        // that no pause came between.
        EXPECT_EQ(answers.back().atMs - answers[before - 1].atMs, 0);  // never retried
        EXPECT_EQ(scripted.cacheOrder().size(), c.keepsTheEarlierEntry ? 1u : 0u);
        fs::remove(path);
        // The file is removed, so this read fails and forgets its entry. The next case's cache
        // count then starts from nothing.
        renderScripted(path);  // forgets the file before the next case
    }
}

TEST_F(DocumentRenderServiceEngineTest, ARequestIsAnsweredWhileAnEarlierRenderIsStillRunning) {
    const fs::path held = file("held.md", "# hold\n");
    const fs::path other = file("other.md", "# other\n");
    // This render is held in the engine, but the engine returns at once, so the next request is
    // rendered and answered meanwhile.
    const auto holding = scripted.render(held, documentLimit, [this](DocumentRenderResult result) {
        answers.push_back({std::move(result), elapsedMs()});
    });
    EXPECT_EQ(renderScripted(other), rendered("# other\n"));
    {
        std::lock_guard lock(engine->mutex);
        ASSERT_EQ(engine->held.size(), 1u);
        // Finished from the test thread. The service records the result as the most recent entry,
        // after other.md.
        engine->held.front().done({RenderOutcome::Kind::rendered, "<p>held</p>"});
    }
    settle(2);
    EXPECT_EQ(answers.back().result, DocumentRenderResult::success("# hold\n", "<p>held</p>"));
    EXPECT_EQ(scripted.cacheOrder(), keys({other, held}));
}

// The opening goes to the engine first; its fragment is a preview only while the whole is awaited.
TEST_F(DocumentRenderServiceEngineTest, ALongDocumentIsPreviewedByItsOpeningUntilTheWholeArrives) {
    // Starts with "# hold", so both the opening and the whole wait in the engine. The loop makes
    // the text longer than previewThresholdBytes.
    std::string text = "# hold\n\n";
    while (text.size() <= DocumentRenderService::previewThresholdBytes) text += "A paragraph of a long document.\n\n";
    const fs::path path = file("long.md", text);
    for (const bool openingFirst : {true, false}) {
        SCOPED_TRACE(openingFirst ? "the opening is ready first" : "the whole is ready first");
        // A different tail each round changes the fingerprint, so the cache never answers these
        // requests.
        const std::string version = text + (openingFirst ? "first\n" : "second\n");
        writeFile(path, version);
        std::vector<std::string> previews;
        const std::size_t before = answers.size();
        const auto handle = scripted.render(
            path, documentLimit,
            [this](DocumentRenderResult result) {
                answers.push_back({std::move(result), 0});
            },
            [&](std::string html) { previews.push_back(std::move(html)); });
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(engine->mutex);
            return engine->held.size() == 2;
        }));
        std::vector<ScriptedEngine::Held> held;
        {
            std::lock_guard lock(engine->mutex);
            held = std::exchange(engine->held, {});
            // The opening is handed to the engine before the whole, so it is the second-to-last
            // text recorded.
            EXPECT_EQ(engine->texts[engine->texts.size() - 2],
                      DocumentOpening::of(version, DocumentRenderService::previewBytes).value());
            EXPECT_EQ(engine->texts.back(), version);
        }
        auto& opening = held[0].done;
        auto& whole = held[1].done;
        if (openingFirst) {
            opening({RenderOutcome::Kind::rendered, "<p>opening</p>"});
            // Delivers the opening's preview before the whole completes.
            scheduler.runPosted();
            whole({RenderOutcome::Kind::rendered, "<p>whole</p>"});
            settle(before + 1);
        } else {
            whole({RenderOutcome::Kind::rendered, "<p>whole</p>"});
            settle(before + 1);
            // An opening finished after the whole is not shown as a preview.
            opening({RenderOutcome::Kind::rendered, "<p>opening</p>"});
            scheduler.runPosted();
        }
        EXPECT_EQ(previews, openingFirst ? std::vector<std::string>{"<p>opening</p>"} : std::vector<std::string>{});
        EXPECT_EQ(answers.back().result.document().html, "<p>whole</p>");
    }
    // From the cache, or short: no opening is rendered at all.
    const std::size_t rendersBefore = engine->renderCount();
    std::vector<std::string> previews;
    const auto cached = scripted.render(
        path, documentLimit,
        [this](DocumentRenderResult result) {
            answers.push_back({std::move(result), 0});
        },
        [&](std::string html) { previews.push_back(std::move(html)); });
    settle(answers.size() + 1);
    EXPECT_EQ(renderScripted(file("short.md", "# short\n\ntext\n")), rendered("# short\n\ntext\n"));
    EXPECT_EQ(engine->renderCount(), rendersBefore + 1);
    EXPECT_TRUE(previews.empty());
}

// The real helper processes behind the service.
TEST_F(DocumentRenderServiceTest, ADocumentThatTakesTooLongIsStoppedWhileOthersAreServed) {
    // The helper executable must be found. A one-second CPU limit stops the wide table's render
    // while quick.md is served.
    const auto helper = RenderHelperPool::locateHelper();
    ASSERT_TRUE(helper.has_value());
    DocumentRenderService isolated(scheduler, std::make_unique<RenderHelperPool>(
                                                  RenderHelperPool::Options{.executable = *helper, .cpuLimit = 1s}));
    const fs::path slow = file("wide.md", test::wideTable(40'000));
    const fs::path quick = file("quick.md", "# quick\n");
    std::optional<DocumentRenderResult> slowAnswer;
    std::optional<DocumentRenderResult> quickAnswer;
    const auto slowRequest = isolated.render(slow, documentLimit, [&](DocumentRenderResult r) { slowAnswer = r; });
    const auto quickRequest = isolated.render(quick, documentLimit, [&](DocumentRenderResult r) { quickAnswer = r; });
    // The quick document is answered while the slow one is still rendering in its helper.
    ASSERT_TRUE(scheduler.runUntil([&] { return quickAnswer.has_value(); }, 60s));
    EXPECT_EQ(*quickAnswer, rendered("# quick\n"));
    EXPECT_FALSE(slowAnswer.has_value());
    ASSERT_TRUE(scheduler.runUntil([&] { return slowAnswer.has_value(); }, 60s));
    EXPECT_EQ(*slowAnswer, failure(DocumentReadError::tooSlow));
}

TEST_F(DocumentRenderServiceTest, CancellingARenderInAHelperStopsItAtOnce) {
    const auto helper = RenderHelperPool::locateHelper();
    ASSERT_TRUE(helper.has_value());
    auto pool = std::make_unique<RenderHelperPool>(RenderHelperPool::Options{.executable = *helper});
    RenderHelperPool& helpers = *pool;
    DocumentRenderService isolated(scheduler, std::move(pool));
    const fs::path slow = file("wide.md", test::wideTable(60'000));
    std::optional<DocumentRenderResult> answer;
    auto request = isolated.render(slow, documentLimit, [&](DocumentRenderResult r) { answer = r; });
    // Waits for a helper process to start, so the cancel reaches a render already under way.
    ASSERT_TRUE(eventually([&] { return !helpers.helperProcesses().empty(); }));
    request.cancel();
    ASSERT_TRUE(scheduler.runUntil([&] { return answer.has_value(); }, 60s));
    // A render that had run to its end would have been answered with the document; this one was
    // stopped, and its helper is gone.
    EXPECT_EQ(*answer, failure(DocumentReadError::unreadable));
    // The stopped render's helper has exited, and the unfinished render left no entry in the
    // cache.
    EXPECT_TRUE(helpers.helperProcesses().empty());
    EXPECT_TRUE(isolated.cacheOrder().empty());
}

}  // namespace
}  // namespace inkwarden
