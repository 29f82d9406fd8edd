#include "InkwardenApp/Model/Files/DocumentHandover.h"

#include "InkwardenApp/Model/Navigation/CommandLine.h"
#include "InkwardenApp/Platform/Log.h"

#include <utility>

namespace inkwarden {

namespace {

namespace fs = std::filesystem;

const Log log{"DocumentHandover"};

}  // namespace

HandedDocument checkHandedArgument(const std::string& argument, const fs::path& workingDirectory) {
    // The readable case, by far the common one, costs one check; the reason is looked up only for
    // the arguments that are skipped.
    std::vector<fs::path> documents = commandLineDocuments({argument}, workingDirectory);
    if (!documents.empty()) return {std::move(documents.front()), {}};
    std::string problem = commandLineProblem(argument, workingDirectory);
    // Gone and back between the two looks; skipping it is as right as opening it.
    if (problem.empty()) problem = "Changed while it was checked";
    return {std::nullopt, std::move(problem)};
}

DocumentHandover::DocumentHandover(NavigationState& navigation, Scheduler& scheduler, Check check)
    : navigation_(navigation), scheduler_(scheduler), check_(check ? std::move(check) : Check(checkHandedArgument)) {}

DocumentHandover::~DocumentHandover() = default;

void DocumentHandover::hand(std::vector<std::string> arguments, fs::path workingDirectory, std::function<void()> done) {
    batches_.push_back(Batch{std::move(arguments), std::move(workingDirectory), std::move(done), 0, {}, 0});
    // A slice already running or scheduled carries on with the queue, after the batches before
    // this one.
    if (batches_.size() == 1 && !slicing_) runSlice();
}

void DocumentHandover::finish() {
    nextSlice_.cancel();
    while (!batches_.empty()) {
        Batch& batch = batches_.front();
        while (batch.next < batch.arguments.size()) checkNext(batch);
        complete();
    }
}

void DocumentHandover::runSlice() {
    const TimePoint start = scheduler_.now();
    slicing_ = true;
    while (!batches_.empty()) {
        Batch& batch = batches_.front();
        while (batch.next < batch.arguments.size() && scheduler_.now() - start < sliceBudget) checkNext(batch);
        if (batch.next < batch.arguments.size()) break;
        // Opening a batch is one timeline change and one document shown, whatever its size.
        complete();
        if (scheduler_.now() - start >= sliceBudget) break;
    }
    slicing_ = false;
    if (!batches_.empty()) nextSlice_ = scheduler_.after(slicePause, [this] { runSlice(); });
}

void DocumentHandover::checkNext(Batch& batch) {
    const std::string& argument = batch.arguments[batch.next++];
    HandedDocument checked = check_(argument, batch.workingDirectory);
    if (checked.document) {
        batch.documents.push_back(std::move(*checked.document));
        return;
    }
    if (batch.skipped++ < reportedSkips) log.notice("Skipped " + argument + ": " + checked.problem);
}

void DocumentHandover::complete() {
    Batch batch = std::move(batches_.front());
    batches_.pop_front();
    if (batch.skipped > reportedSkips) {
        log.notice("Skipped " + std::to_string(batch.skipped - reportedSkips) + " more of the "
                   + std::to_string(batch.arguments.size()) + " files handed over");
    }
    navigation_.openAll(batch.documents, PathForm::normalized);
    if (batch.done) batch.done();
}

}  // namespace inkwarden
