#pragma once

#include "InkwardenApp/Model/Navigation/DocumentPaneModel.h"
#include "InkwardenApp/Platform/Clipboard.h"
#include "InkwardenApp/Platform/Scheduler.h"
#include "InkwardenApp/Platform/Workspace.h"
#include "InkwardenApp/Views/Page/MarkdownWebViewWidget.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace inkwarden {

// One document on screen: the find bar above the document's web view, driven by the pane's model,
// with where a hovered link leads at the view's bottom edge and the pane's notices as toasts.
// The model renders while the pane is mapped and follows the file; the window sets its inputs
// (document, appearance, the find bar) and its callbacks through model(), and asks the page
// itself for what it does at once (print).
class DocumentPane final : public Gtk::Box {
public:
    // What a pane works with.
    using Services = PaneServices;
    // The application's own: the shared render service, metrics and reading places on the main
    // loop, with links going to workspace and copied code to clipboard.
    static Services sharedServices(Workspace& workspace, Clipboard& clipboard);

    DocumentPane(std::filesystem::path url, AppearanceMode appearanceMode, Services services,
                 std::optional<Arrival> arrival = std::nullopt);
    ~DocumentPane() override;

    // The pane's state: inputs, callbacks and what it shows.
    DocumentPaneModel& model() { return model_; }
    // The document's web view.
    MarkdownWebViewWidget& webView() { return *webView_; }
    // The page object that the web view shows the document in.
    DocumentPage& page() { return webView_->page(); }
    // The find field, for focus and input.
    Gtk::Entry& findField() { return findField_; }
    // The find bar's close button.
    Gtk::Button& closeFindButton() { return closeButton_; }
    // What the find bar says about the matches: "3 of 12", "No matches", or "" without a query.
    std::string findCount() const { return findCount_.get_visible() ? std::string(findCount_.get_text()) : ""; }
    // The link preview at the bottom edge: its text while shown, else "".
    std::string linkPreview() const { return linkPreview_.get_visible() ? std::string(linkPreview_.get_text()) : ""; }
    // The notices the pane has shown as toasts, oldest first.
    const std::vector<std::string>& notices() const { return notices_; }
    // The notice above a page that keeps a version of its file within the size limit; shown or not.
    Gtk::Label& limitNotice() { return limitNotice_; }

private:
    void refresh();
    void buildFindBar();
    bool onFindKey(guint keyval, Gdk::ModifierType state);
    bool findFieldHasFocus();
    // Asks the page how many matches the find calls sent so far marked, and shows the answer.
    void askFindCount();
    void buildPageArea();
    void showNotice(const std::string& text);
    void refreshLinkPreview();

    DocumentPaneModel model_;
    Gtk::Revealer slide_;
    Gtk::Revealer fade_;
    Gtk::Box findBar_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Image findIcon_;
    Gtk::Entry findField_;
    Gtk::Label findCount_;
    Gtk::Button previousButton_;
    Gtk::Button nextButton_;
    Gtk::Button closeButton_;
    Gtk::Label limitNotice_{std::string(DocumentPaneModel::overLimitNotice)};
    std::unique_ptr<MarkdownWebViewWidget> webView_;
    Gtk::Overlay pageArea_;
    GtkWidget* toasts_ = nullptr;  // the AdwToastOverlay around the web view, owned by pageArea_
    Gtk::Label linkPreview_;
    std::vector<std::string> notices_;
    bool refreshingFindField_ = false;
    std::string countedQuery_;  // the query whose count was asked last
    // Page answers arrive later; they check this before touching the pane.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace inkwarden
