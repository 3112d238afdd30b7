#pragma once

#include "engine/native_service.h"

#include <QPointer>
#include <QWidget>

class QFileDialog;

// Open and save panels. Each panel is opened window-modal without a nested event loop, titled with its
// action, over the window wherever the window goes, and in charge of the keyboard while it is open; the
// reply is sent when it closes: the chosen path, or null when cancelled.
class FilePanelsService : public engine::NativeService {
public:
    explicit FilePanelsService(QWidget* window);

private:
    void openPanel(QFileDialog* dialog, const engine::Value& args, engine::Responder respond);

    QPointer<QWidget> m_window;
};
