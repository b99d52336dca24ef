#include <algorithm>

#include "resources/resources.h"

namespace zem {

namespace {

using enum ControlKind;

// 10: About.
const ControlTemplate kAbout[] = {
    {text, kNoId, "D O V", 10, 8, 140, 10},
    {text, kNoId, "VT220 Terminal Emulator", 10, 22, 140, 10},
    {text, kNoId, "Version 1.01", 10, 36, 140, 10},
    {default_button, 1, "Ok", 55, 56, 50, 14},
};

// 250: screen capture to a file.
const ControlTemplate kScreenCapture[] = {
    {text, kNoId, "File Name:", 8, 12, 50, 10},
    {entry, 2303, "", 60, 10, 120, 12},
    {default_button, 1, "Ok", 40, 36, 50, 14},
    {push_button, 2, "Cancel", 100, 36, 50, 14},
};

const DialogTemplate kTemplates[] = {
    {10, "About ZEM/PM", 160, 80, kAbout},
    {250, "ZEM Screen Capture", 190, 60, kScreenCapture},
};

}  // namespace

const DialogTemplate* find_dialog_template(int id)
{
    auto it = std::find_if(std::begin(kTemplates), std::end(kTemplates),
                           [id](const DialogTemplate& t) { return t.id == id; });
    return it == std::end(kTemplates) ? nullptr : &*it;
}

std::span<const DialogTemplate> dialog_templates()
{
    return kTemplates;
}

}  // namespace zem
