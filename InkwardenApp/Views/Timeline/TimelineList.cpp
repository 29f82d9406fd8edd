/*
 * Rows whose place changes are drawn sliding from their old place to their new one. glideFromHere
 * records where each visible child is drawn now and starts a libadwaita animation that takes
 * remaining_ from 1 down to 0, queuing a draw at each step. snapshot_vfunc then draws each child
 * shifted by (start − laid-out top) × remaining_, while layout already holds the new places. The
 * animation's "done" signal calls endGlide, which clears the starts so every child draws unshifted
 * again. The destructor disconnects the handlers connected with this list as their data.
 */
#include "InkwardenApp/Views/Timeline/TimelineList.h"

#include <adwaita.h>
#include <gtkmm/snapshot.h>

#include <cmath>
#include <numbers>

namespace inkwarden {

namespace {

// A spring as libadwaita describes one, from its response (the seconds of one undamped swing) and
// damping fraction: stiffness (2π / response)² on a unit mass.
AdwSpringParams* springParams(const Animation& animation) {
    // The 0.01 floor keeps a zero or negative duration from dividing by zero; a 0.5 s response
    // gives (2π / 0.5)² ≈ 157.9.
    const double stiffness = std::pow(2 * std::numbers::pi / std::max(animation.duration, 0.01), 2);
    return adw_spring_params_new(animation.dampingFraction, 1, stiffness);
}

// Both kinds run the value from 1 to 0, the part of the way still to go that the target stores in
// remaining_.
AdwAnimation* makeAnimation(GtkWidget* widget, const Animation& animation, AdwAnimationTarget* target) {
    // Both take over the parameters and the target.
    if (animation.curve == Animation::Curve::spring) {
        return adw_spring_animation_new(widget, 1, 0, springParams(animation), target);
    }
    AdwAnimation* timed =
        adw_timed_animation_new(widget, 1, 0, static_cast<guint>(std::lround(animation.duration * 1000)), target);
    adw_timed_animation_set_easing(ADW_TIMED_ANIMATION(timed), ADW_EASE_IN_OUT_CUBIC);
    return timed;
}

}  // namespace

TimelineList::TimelineList() : Glib::ObjectBase("InkwardenTimelineList") {}

TimelineList::~TimelineList() {
    if (animation_) g_signal_handlers_disconnect_by_data(animation_.get(), this);
}

double TimelineList::laidOutTop(const Gtk::Widget& child) const {
    graphene_point_t top;
    const graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
    if (!gtk_widget_compute_point(const_cast<GtkWidget*>(child.gobj()), const_cast<GtkWidget*>(GTK_WIDGET(gobj())),
                                  &origin, &top)) {
        // A point that cannot be computed counts as the list's top.
        return 0;
    }
    return top.y;
}

double TimelineList::glideOffset(const Gtk::Widget& child) const {
    const auto start = glideStarts_.find(child.gobj());
    // A child that had no start (added or hidden when the glide began) and any child once the
    // glide has ended are drawn where they are laid out.
    if (start == glideStarts_.end() || remaining_ == 0) return 0;
    // A row that started at 120 and is now laid out at 0 is drawn at 60 when remaining_ is 0.5.
    return (start->second - laidOutTop(child)) * remaining_;
}

void TimelineList::glideFromHere(const Animation& animation) {
    // An unmapped list has no positions to glide from, so any glide under way is left as it is.
    if (!get_mapped()) return;
    std::map<const GtkWidget*, double> starts;
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        // Adding the current offset starts a glide that interrupts another from where the row is
        // drawn, not from where it was laid out.
        if (child->get_visible()) starts[child->gobj()] = laidOutTop(*child) + glideOffset(*child);
    }
    if (animation_) {
        // The old "done" handler is dropped before the reset, so that old animation's end cannot
        // clear the starts recorded for this glide.
        g_signal_handlers_disconnect_by_data(animation_.get(), this);
        adw_animation_reset(animation_.get());
    }
    glideStarts_ = std::move(starts);
    remaining_ = 1;
    AdwAnimationTarget* target = adw_callback_animation_target_new(
        +[](double value, gpointer data) {
            auto* self = static_cast<TimelineList*>(data);
            self->remaining_ = value;
            self->queue_draw();
        },
        this, nullptr);
    animation_.reset(makeAnimation(GTK_WIDGET(gobj()), animation, target));
    g_signal_connect_swapped(animation_.get(), "done",
                             G_CALLBACK(+[](gpointer data) { static_cast<TimelineList*>(data)->endGlide(); }), this);
    adw_animation_play(animation_.get());
}

void TimelineList::endGlide() {
    glideStarts_.clear();
    remaining_ = 0;
    queue_draw();
}

void TimelineList::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
        const double offset = glideOffset(*child);
        // Unshifted children skip the save and restore.
        if (offset == 0) {
            snapshot_child(*child, snapshot);
            continue;
        }
        // Save and restore keep one child's shift from carrying over to the children drawn after
        // it.
        gtk_snapshot_save(snapshot->gobj());
        const graphene_point_t shift = GRAPHENE_POINT_INIT(0, static_cast<float>(offset));
        gtk_snapshot_translate(snapshot->gobj(), &shift);
        snapshot_child(*child, snapshot);
        gtk_snapshot_restore(snapshot->gobj());
    }
}

}  // namespace inkwarden
