// A dialog built from a template of resources/. It is never run with exec():
// it is shown modal and the common loop of ws.cpp runs until it is dismissed.
// What the user does becomes messages for the dialog procedure.
#pragma once

#include <QDialog>

#include <vector>

#include "resources/resources.h"
#include "shell/ws.h"

class QButtonGroup;

namespace zem {

struct DialogControl {
    ControlKind kind = ControlKind::text;
    int id = kNoId;
    QWidget* widget = nullptr;
    QButtonGroup* radio_group = nullptr;
};

class TemplateDialog : public QDialog {
public:
    TemplateDialog(Hwnd dialog, const DialogTemplate& dialog_template, QWidget* parent);

    Hwnd dialog() const { return dialog_; }
    const DialogControl* control(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Enter in a list box is LN_ENTER, not the default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* make_control(const ControlTemplate& c);
    void post_control(int id, std::uint16_t notification);

    Hwnd dialog_;
    std::vector<DialogControl> controls_;
};

}  // namespace zem
