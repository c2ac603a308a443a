/*
 * Builds the address to ask for a satellite's elements and works out what the answer adds to a
 * file's text. Nothing is fetched or written here: AddCurrentSet takes both texts and returns the
 * new one.
 */
#include "orbit/tle_update.h"

namespace vormak {

std::string TleUrlFor(const std::string& url, std::int64_t norad) {
  std::string out = url;
  const std::string number = std::to_string(norad);
  // Searching goes on behind the number put in, so each "{N}" is replaced once.
  for (std::size_t at = 0; (at = out.find("{N}", at)) != std::string::npos; at += number.size()) {
    out.replace(at, 3, number);
  }
  return out;
}

TleAddition AddCurrentSet(const std::string& fileText, const std::string& answer,
                          std::int64_t norad) {
  TleAddition addition;
  const TleFile answered = ReadTleText(answer, "the answer");
  const ElementSet* current = nullptr;
  for (const ElementSet& set : answered.sets) {
    // With several sets of the satellite, the last one in the answer wins.
    if (set.norad == norad) current = &set;
  }
  if (current == nullptr) {
    // A line that could not be read explains more than a wrong satellite, so it is reported first.
    if (!answered.problems.empty()) {
      addition.refused = answered.problems.front();
    } else if (!answered.sets.empty()) {
      addition.refused = "the answer names satellite " +
                         std::to_string(answered.sets.front().norad) + ", not " +
                         std::to_string(norad);
    } else {
      std::string shown = answer.substr(0, answer.find('\n'));
      if (shown.size() > 80) shown.resize(80);
      for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      }
      addition.refused = "the answer holds no element set (\"" + shown + "\")";
    }
    return addition;
  }
  addition.set = *current;
  const TleFile file = ReadTleText(fileText, "the file");
  for (const ElementSet& set : file.sets) {
    // The set is known already: `set` is filled, but `text` stays empty and `added` false.
    if (set.norad == norad && set.epochMillis == current->epochMillis) return addition;
  }
  std::string text = fileText;
  // Without this line end the new set would run on from the file's last line.
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (!current->name.empty()) text += current->name + '\n';
  text += current->line1 + '\n' + current->line2 + '\n';
  addition.text = std::move(text);
  addition.added = true;
  return addition;
}

}  // namespace vormak
