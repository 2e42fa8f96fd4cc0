#pragma once

#include "persist/Library.h"

namespace vesk::library
{
// What every view of the open library holds: the one Library its operations run on.
struct LibraryView
{
    Library& library;
};

// The session's rig.
struct RigView : LibraryView {};
// Takes and channels, with the take's rig.
struct TakeView : LibraryView {};
// Saving and managing mixes.
struct MixView : LibraryView {};
// The microphone and cabinet catalogues.
struct CatalogView : LibraryView {};
// Sessions, their packs and cards.
struct SessionView : LibraryView {};
// The library file itself: its free space and its copy.
struct FileView : LibraryView {};

// The application's hold on one open library: owns the Library; the views reach it by reference,
// so an AppStore is never moved (its holder keeps it on the heap).
class AppStore
{
public:
    explicit AppStore (Library openLibrary);
    AppStore (const AppStore&) = delete;
    AppStore& operator= (const AppStore&) = delete;

    Library library;
    RigView rigs;
    TakeView takes;
    MixView mixes;
    CatalogView catalog;
    SessionView sessions;
    FileView file;
};
}
