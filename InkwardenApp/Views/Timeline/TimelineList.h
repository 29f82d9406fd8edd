#pragma once

#include "InkwardenApp/Model/Navigation/Animation.h"
#include "InkwardenApp/Platform/GLibPtr.h"

#include <gtkmm/listbox.h>

#include <map>

typedef struct _AdwAnimation AdwAnimation;

namespace inkwarden {

// The timeline's list: a list box whose rows, when a change of the timeline comes with an
// animation (a promotion to the top), glide from where they were to where the change put them
// instead of jumping there. Each child is laid out at its new place at once; only its drawing is
// offset, by a fraction of the way it moved that the animation takes down to nothing. Libadwaita's
// animations end at once where the desktop turns animations off.
class TimelineList final : public Gtk::ListBox {
public:
    TimelineList();
    ~TimelineList() override;

    // Notes where every child is drawn now; each child that the change that follows moves then
    // glides from there along animation. A glide under way is taken over from where it has got to.
    void glideFromHere(const Animation& animation);
    // Whether a glide is under way.
    bool gliding() const { return !glideStarts_.empty(); }
    // How far below its laid-out place child is drawn (negative: above); 0 outside a glide.
    double glideOffset(const Gtk::Widget& child) const;

private:
    void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
    // Where child is laid out: the top of its box in the list's coordinates.
    double laidOutTop(const Gtk::Widget& child) const;
    void endGlide();

    std::map<const GtkWidget*, double> glideStarts_;  // each child's top when the glide began
    double remaining_ = 0;                            // the part of the way still to go: 1 down to 0
    GLibPtr<AdwAnimation> animation_;
};

}  // namespace inkwarden
