#pragma once
// A line edit whose text is right-aligned from the moment it is created.
#include <QLineEdit>

namespace ktr::components {

class TRgEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRgEdit(QWidget *parent = nullptr);
};

} // namespace ktr::components
