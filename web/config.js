// The deployment settings of the web game, read once when it starts: the same names the
// desktop game takes from its environment. arena-server (--web) makes this file itself for
// each page it serves, pointed at the address the page came from; ./arena web fills it from
// its environment; another server serves this copy, or its own. With none set, the game uses
// its defaults (the game's server on this machine, http://127.0.0.1:8787).
//   ARENA_LEADERBOARD_URL     the leaderboard script, up to and including "addscore.php?"
//   ARENA_LEADERBOARD_SECRET  the 3-character shared secret of score posts
//   ARENA_SCORE_URL           the score server, up to and including "/save.php?score="
//   ARENA_AD_UNIT             the interstitial ad unit
//   ARENA_STORE_ANDROID       the game's Android store page (http or https), for the rating
//   ARENA_STORE_IOS           button; the iOS page on an iPhone; none: no rating button
//   ARENA_ROOM_SERVER         the room server to play online at (ws://HOST:PORT/rooms or
//                             wss://...); without it the game plays offline
window.arenaConfig = window.arenaConfig || {};
