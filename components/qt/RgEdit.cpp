/*
 * Constructs a line edit that right-aligns and vertically centres its text.
 */
#include "components/qt/RgEdit.h"

namespace ktr::components {

TRgEdit::TRgEdit(QWidget *parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

} // namespace ktr::components
