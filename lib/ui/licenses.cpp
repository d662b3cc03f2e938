/*
 * Keeps a process-wide list of licence producers and runs them only when entries() is called.
 */
#include "ui/licenses.h"

#include <QFile>

#include <memory>
#include <mutex>

namespace dx::ui {

LicenseRegistry& LicenseRegistry::instance() {
    static LicenseRegistry registry;
    return registry;
}

void LicenseRegistry::add(QStringList packages, std::function<QString()> producer) {
    producers_.emplace_back(std::move(packages), std::move(producer));
}

std::vector<LicenseEntry> LicenseRegistry::entries() const {
    std::vector<LicenseEntry> out;
    for (const auto& [packages, producer] : producers_)
        out.push_back({packages, producer()});
    return out;
}

void registerFontLicense() {
    struct Cache {
        std::once_flag once;
        QString text;
    };
    // std::function needs a copyable callable and std::once_flag cannot be copied, so the flag and
    // the text sit behind a pointer that all copies of the producer share.
    auto cache = std::make_shared<Cache>();
    LicenseRegistry::instance().add({QStringLiteral("Roboto"), QStringLiteral("Material Icons")}, [cache] {
        std::call_once(cache->once, [&] {
            QFile file(QStringLiteral(":/assets/fonts/LICENSE.txt"));
            // If the file does not open, the text stays empty and later calls do not try again.
            if (file.open(QIODevice::ReadOnly))
                cache->text = QString::fromUtf8(file.readAll());
        });
        return cache->text;
    });
}

} // namespace dx::ui
