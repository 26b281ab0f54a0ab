#pragma once
// Hooks the game calls at fixed points; this game has no sponsor behind them.
namespace vessamire {

class Host;

class Sponsor {
public:
    static void init(Host&) {}
    static void testMedals(bool = false) {}
};

}  // namespace vessamire
