// The standard window: title, icon, the menu bar of a menu resource and the
// terminal view as its client.
#pragma once

#include <QMainWindow>

#include <map>

#include "shell/ws.h"

class QAction;
class QLabel;

namespace zem {

class TerminalView;

class FrameWindow : public QMainWindow {
public:
    FrameWindow(Hwnd frame, Hwnd client, int resource_id);

    Hwnd frame() const { return frame_; }
    Hwnd client() const { return client_; }
    TerminalView* view() const { return view_; }
    QAction* menu_action(int item) const;
    void set_menu_check(int item, bool checked);
    // Shows the text in the status bar; an empty text hides the bar.
    void set_status_text(const QString& text);
    QLabel* status_label() const { return status_label_; }

protected:
    // The program decides whether to close: the close button only asks it.
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menu(int resource_id);

    Hwnd frame_;
    Hwnd client_;
    TerminalView* view_;
    QLabel* status_label_;
    std::map<int, QAction*> actions_;
};

// "~File" as Qt writes it: "&File".
QString mnemonic_text(const char* text);

}  // namespace zem
