#include "interchange/OrvFactories.h"

#include "framework/Chains.h"
#include "platform/file/QBIHistFile.h"
#include "platform/file/QBOHistFile.h"

namespace zel {

namespace {

// Made on first use, so that exe-init links of any file may register before or after this file's
// static initialisers ran.
RefTAry<HXMPlugFactory>& Registry() {
    static RefTAry<HXMPlugFactory> factories;
    return factories;
}

FuncChainLink gCleanupLink(GetOrvLibCleanupFuncs(), &ReleaseOrvFactories);

} // namespace

void ReleaseOrvFactories() {
    Registry().Empty();
}

void RegisterOrvFactory(HXMPlugFactory* factory) {
    if (factory) Registry().Add(factory);
}

aryptr<HXMPlugFactory* const> GetOrvFactories() {
    return Registry();
}

void AddOrvFactories(QBIHistFile& file) {
    file.ResetPlugFactories();
    file.SkipUnknownPlugs(true);
    for (HXMPlugFactory* f : Registry())
        file.AddHXMPlugFactory(f);
}

void AddOrvFactories(QBIStdIOHistFile& file) {
    AddOrvFactories(file.GetHistFile());
}

void AddOrvFactories(QBOHistFile& file) {
    for (HXMPlugFactory* f : Registry())
        file.AddHXMPlugFactory(f);
}

FuncChainLink& OrvFactoriesCleanupLink() {
    return gCleanupLink;
}

} // namespace zel
