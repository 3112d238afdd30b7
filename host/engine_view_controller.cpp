/*
 * Connects the host to a loaded app library through a pair of C function tables. The constructor
 * takes the start function from the loader, builds an unparented view with a zero-margin layout
 * and filters its events, then creates the channel endpoint and the service registry over it.
 * startApp fills the host table, whose send entry leads to receiveFromApp and whose context is
 * this object. It adopts the app's table only after its status, interface version and both
 * function pointers pass. Incoming messages are copied and handed to the endpoint; outgoing ones
 * reach the app's deliver only while it is started.
 */
#include "engine_view_controller.h"

#include <QChildEvent>
#include <QEvent>
#include <QVBoxLayout>

EngineViewController::EngineViewController(AppLoader& loader, QObject* parent)
    : QObject(parent)
{
    m_start = loader.load();

    // Unparented until the window installs it; the window then owns it.
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("engineView"));
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The filter is how ChildAdded, ChildPolished and the children's ShowToParent events reach
    // eventFilter.
    m_view->installEventFilter(this);

    // Every outgoing message from the endpoint goes through sendToApp, which drops it until
    // startApp has succeeded.
    m_endpoint = std::make_unique<engine::ChannelEndpoint>(
        [this](const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes) {
            sendToApp(channel, kind, id, bytes);
        });
    // The registry holds a raw pointer to the endpoint, so the destructor resets the registry
    // before the endpoint.
    m_registry = std::make_unique<engine::ServiceRegistry>(m_endpoint.get());
}

EngineViewController::~EngineViewController()
{
    // The app is shut down while the endpoint, registry and view still exist.
    shutdownApp();
    m_registry.reset();
    m_endpoint.reset();
    // m_view is a QPointer, so it reads null if a parent already deleted the widget; a widget
    // still without a parent is this object's to delete.
    if (m_view && !m_view->parent())
        delete m_view;
}

void EngineViewController::startApp()
{
    // A start that threw leaves m_started false, so a later call runs the start function again.
    if (m_started)
        return;
    m_hostApi.abiVersion = BRAMBLEWORX_ABI_VERSION;
    m_hostApi.context = this;
    m_hostApi.send = &EngineViewController::receiveFromApp;
    m_hostApi.contentParent = m_view.data();

    // The table is zero-initialised, so any entry the app leaves unset reads as 0 or null and the
    // checks below catch it.
    BwAppApi app{};
    // A nonzero status, say 3, throws "refused to start (status 3)".
    const int status = m_start(&m_hostApi, &app);
    if (status != 0)
        throw AppLoadError(QStringLiteral("The app library refused to start (status %1).").arg(status));
    if (app.abiVersion != BRAMBLEWORX_ABI_VERSION) {
        // Its table may not even have our layout: never call into it.
        throw AppLoadError(QStringLiteral("The app library speaks interface version %1; this program needs version %2.")
                               .arg(app.abiVersion)
                               .arg(BRAMBLEWORX_ABI_VERSION));
    }
    // deliver and shutdown are later called without null checks, so both must be present here.
    if (!app.deliver || !app.shutdown)
        throw AppLoadError(QStringLiteral("The app library's start function returned an incomplete table."));
    // The table is stored only after every check passes, so m_appApi never holds a rejected one.
    m_appApi = app;
    m_started = true;
}

void EngineViewController::shutdownApp()
{
    if (!m_started)
        return;
    // The flag is cleared before the call, so a second shutdownApp does nothing and sendToApp
    // delivers nothing from here on.
    m_started = false;
    m_appApi.shutdown(m_appApi.context);
}

void EngineViewController::receiveFromApp(void* context, const char* channel, uint32_t kind, uint64_t id,
                                          const uint8_t* data, size_t size)
{
    // context is the pointer startApp stored in m_hostApi.context.
    auto* self = static_cast<EngineViewController*>(context);
    // Unknown kinds and a null buffer with a nonzero size are dropped; a size of 0 with null data
    // gives an empty payload.
    if (!self || !channel || (kind != BW_MESSAGE_CALL && kind != BW_MESSAGE_REPLY) || (size > 0 && !data))
        return;
    // The sender's buffer is only valid during this call.
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    self->m_endpoint->receive(QString::fromUtf8(channel), static_cast<BwMessageKind>(kind), id, std::move(bytes));
}

void EngineViewController::sendToApp(const QString& channel, BwMessageKind kind, quint64 id, const QByteArray& bytes)
{
    if (!m_started)
        return;
    // name lives until deliver returns, which keeps the pointer from constData valid.
    const QByteArray name = channel.toUtf8();
    m_appApi.deliver(m_appApi.context, name.constData(), kind, id, reinterpret_cast<const uint8_t*>(bytes.constData()),
                     size_t(bytes.size()));
}

bool EngineViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The app's root widget fills the view whether or not the app put it in the layout itself.
    if (watched == m_view && event->type() == QEvent::ChildPolished) {
        // By ChildPolished the child is a complete widget, and the indexOf check keeps a child the
        // app laid out itself from being added twice.
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child && !child->isWindow() && m_view->layout()->indexOf(child) < 0)
            m_view->layout()->addWidget(child);
    }
    // The app showing its root widget is seen even while the window is hidden: the window waits for it.
    if (watched == m_view && event->type() == QEvent::ChildAdded) {
        // Each widget child gets the same filter, so its ShowToParent reaches this method.
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    // Only direct children of the view count, and each of their shows emits the signal again.
    if (watched != m_view && event->type() == QEvent::ShowToParent && watched->parent() == m_view)
        emit contentShown();
    // The filter consumes nothing: every event goes on.
    return QObject::eventFilter(watched, event);
}
