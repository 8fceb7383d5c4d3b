// What the match HUD needs of the end panel's leaderboard, as an interface, so that the HUD
// never includes the scores folder: as the player's match ends, the board is asked for at
// once, so that its rows stand there when the end panel opens instead of filling in seconds
// after it (the panel's own series then posts the score and asks again). The leaderboard
// screen implements it and publishes itself as this port as it is made: it waits hidden on
// the end panel, and starts only once the panel shows.
#pragma once

class BoardPreviewPort {
public:
    // Asks for the top rows and the player's own row now.
    virtual void prepareBoard() = 0;

protected:
    ~BoardPreviewPort() = default;
};
