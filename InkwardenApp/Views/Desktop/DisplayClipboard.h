#pragma once

#include "InkwardenApp/Platform/Clipboard.h"

namespace inkwarden {

// The clipboard of the default display. Needs GTK initialised.
class DisplayClipboard final : public Clipboard {
public:
    void setText(const std::string& text) override;
};

}  // namespace inkwarden
