// Opening the colour composite over image windows: which views become its channels, and their
// lock while it reads them.
#pragma once

#include "platform/win/WindowMessage.h"

#include <QSize>

#include <optional>
#include <vector>

class CDialogColorComposite;
class CScopeView;
class QDialog;
class QWidget;

// Opens the composite over the views' images that are grey or RGB and of `size` (the first
// such image's when none is given), in the order given. Those views become composite channels
// and their files stay locked until the composite lets them go; when the composite cannot be
// made they are released again and nullptr comes back. The dialog is shown centred over
// `over`'s window.
CDialogColorComposite* OpenCompositeOfViews(const std::vector<CScopeView*>& views,
                                            QWidget* parent, WindowHandle owner, QWidget* over,
                                            std::optional<QSize> size = std::nullopt);

// Shows a modeless dialog at its natural size, centred over `over`'s window, in front.
void ShowCentred(QDialog* dialog, QWidget* over);
