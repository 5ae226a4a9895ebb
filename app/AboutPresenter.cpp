#include "app/AboutPresenter.h"

#include "app/Boxes.h"

namespace ktr::app {

std::string CopyrightNotice() {
    return "Copyright (C) 2007-2026 Corvane Inc. All rights reserved.";
}

AboutPresenter::AboutPresenter(AboutView &view, const std::string &versionText) : view_(view) {
    view_.ShowTexts({ApplicationTitle(), "KTR_LDR Ver." + versionText, CopyrightNotice(),
                     "Firmware update loader for radio scanners."});
}

} // namespace ktr::app
