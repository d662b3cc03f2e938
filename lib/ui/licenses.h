#pragma once
// The program's licence registry: the licences of what it ships (the fonts),
// each produced only when the registry is read.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dx::ui {

struct LicenseEntry {
    QStringList packages;
    QString text;
};

class LicenseRegistry {
public:
    static LicenseRegistry& instance();
    void add(QStringList packages, std::function<QString()> producer);
    // Produces every entry's text now.
    std::vector<LicenseEntry> entries() const;
    std::size_t size() const { return producers_.size(); }

private:
    std::vector<std::pair<QStringList, std::function<QString()>>> producers_;
};

// Adds the licence of the Roboto fonts (assets/fonts/LICENSE.txt), read lazily and kept once read.
void registerFontLicense();

} // namespace dx::ui
