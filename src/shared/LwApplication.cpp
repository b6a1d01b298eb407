#include "shared/LwApplication.h"

#include <QEvent>
#include <QMetaEnum>
#include <algorithm>
#include <exception>
#include <vector>

#include "shared/ErrorReporter.h"
#include "shared/LwError.h"

namespace lw {

namespace {
std::vector<void (*)()>& Unloads() {
    static std::vector<void (*)()> unloads;
    return unloads;
}
}  // namespace

void UnloadWithProgram(void (*unload)()) {
    auto& u = Unloads();
    if (std::find(u.begin(), u.end(), unload) == u.end()) u.push_back(unload);
}

LwApplication::LwApplication(int& argc, char** argv) : QApplication(argc, argv) {}

LwApplication::~LwApplication() {
    auto& u = Unloads();
    while (!u.empty()) {
        void (*unload)() = u.back();
        u.pop_back();
        unload();
    }
}

namespace {
bool IsForm(const QObject* o) {
    const QString n = o->objectName();
    return n.startsWith(QLatin1String("frm")) || n.startsWith(QLatin1String("MDI"));
}
}  // namespace

QString EscapedEventName(const QObject* receiver, const QEvent* event) {
    const QObject* form = receiver;
    while (form && !IsForm(form)) form = form->parent();
    const QString formName = form ? form->objectName() : QStringLiteral("Lookwise");
    QString control = QStringLiteral("Form");
    if (receiver && receiver != form) {
        control = receiver->objectName();
        if (control.isEmpty()) control = QString::fromLatin1(receiver->metaObject()->className());
    }
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    const char* key = event ? types.valueToKey(event->type()) : nullptr;
    const QString what = key ? QString::fromLatin1(key)
                             : QStringLiteral("Event%1").arg(event ? int(event->type()) : 0);
    return formName + QLatin1Char('.') + control + QLatin1Char('_') + what;
}

bool LwApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        DoErrorMessage(ToLwError(e), EscapedEventName(receiver, event));
    } catch (...) {
        DoErrorMessage(LwError(51), EscapedEventName(receiver, event));
    }
    return false;
}

}  // namespace lw
