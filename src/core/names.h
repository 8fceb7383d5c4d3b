// Every name the game shares: stored keys, scenes, tags, layers, templates, inputs, scheduled
// calls and remote calls. A name is spelled here once and nowhere else.
#pragma once

#include <string_view>

namespace names {

// Keys of the settings store, with their types.
namespace keys {
inline constexpr std::string_view name = "name";                 // text
inline constexpr std::string_view server = "server";             // text: "eu", "us", "asie"
inline constexpr std::string_view dorvscore = "dorvscore";       // int
inline constexpr std::string_view score_online = "score_online"; // int
inline constexpr std::string_view exp = "exp";                   // int
inline constexpr std::string_view pointmax = "pointmax";         // int
inline constexpr std::string_view slot0 = "slot0";               // int
inline constexpr std::string_view audiom = "audiom";             // text: "on" means muted
inline constexpr std::string_view uuid = "uuid";                 // text
inline constexpr std::string_view facebookgame = "facebookgame"; // int
inline constexpr std::string_view adsadin = "adsadin";           // int
inline constexpr std::string_view ads = "ads";                   // int
// int: 1 while the lobby's switch "MY DESIGN" is on (a match starts with the stored design);
// missing: on when a design is stored
inline constexpr std::string_view mydesign = "mydesign";
} // namespace keys

namespace scenes {
inline constexpr std::string_view room_start = "room_start";
inline constexpr std::string_view room_name = "room_name";
inline constexpr std::string_view room_craft = "room_craft";
inline constexpr std::string_view room_game = "room_game";
} // namespace scenes

namespace tags {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view BoxI = "BoxI";
inline constexpr std::string_view BoxMapp = "BoxMapp";
inline constexpr std::string_view AmmMap = "AmmMap";
inline constexpr std::string_view Amm = "Amm";
inline constexpr std::string_view Hole = "Hole";
inline constexpr std::string_view UICOntrol = "UICOntrol";
} // namespace tags

// Layers set by code; the others are authored with the content.
namespace layers {
inline constexpr std::string_view box_kill = "box_kill";
inline constexpr std::string_view amm_kill = "amm_kill";
} // namespace layers

namespace templates {
inline constexpr std::string_view GameSetting = "GameSetting"; // the catalogue asset
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view BoxI = "BoxI";
inline constexpr std::string_view Make = "Make";
inline constexpr std::string_view Eff_box = "Eff_box";
inline constexpr std::string_view BtnItem = "BtnItem";
inline constexpr std::string_view border = "border";
} // namespace templates

namespace inputs {
inline constexpr std::string_view left = "left";   // on-screen button, held
inline constexpr std::string_view right = "right"; // on-screen button, held
inline constexpr std::string_view btnB[6] = {"btnB1", "btnB2", "btnB3", "btnB4", "btnB5", "btnB6"};
} // namespace inputs

// Scheduled calls, by the method they name.
namespace calls {
inline constexpr std::string_view setafk = "setafk";
inline constexpr std::string_view disrobot = "disrobot";
inline constexpr std::string_view getSensor = "getSensor";
inline constexpr std::string_view setScoreai = "setScoreai";
inline constexpr std::string_view getMove = "getMove";
inline constexpr std::string_view creBotBuild = "creBotBuild";
inline constexpr std::string_view setScore = "setScore";
inline constexpr std::string_view getEnd = "getEnd";
inline constexpr std::string_view getout = "getout";
inline constexpr std::string_view goto_RmExit = "goto_RmExit";
inline constexpr std::string_view reLobby = "reLobby";
inline constexpr std::string_view add = "add";
inline constexpr std::string_view btnADDScore = "btnADDScore";
inline constexpr std::string_view btnGetTOP = "btnGetTOP";
inline constexpr std::string_view btnGetUUID_Score = "btnGetUUID_Score";
inline constexpr std::string_view btnGetTOPALL = "btnGetTOPALL";
inline constexpr std::string_view btnGetTOP7 = "btnGetTOP7";
inline constexpr std::string_view getPoingRe = "getPoingRe";
inline constexpr std::string_view Load_Score = "Load_Score"; // the room score table's routine
} // namespace calls

// Remote calls, all on the hero and all sent to every copy.
namespace remote {
inline constexpr std::string_view aiscore = "aiscore";   // int: the bot's score
inline constexpr std::string_view addkill = "addkill";   // no argument
inline constexpr std::string_view endgrace = "endgrace"; // no argument: its spawn grace is over
} // namespace remote

} // namespace names
