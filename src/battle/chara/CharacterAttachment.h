#pragma once
// What a character carries on its main model besides its own pose: the dynamics chains and the
// option props. The character keeps each kind behind its own pointer and calls the operations
// of the kind; the base gives them the one thing they share, being deleted through it when the
// character releases its resources.
class CharacterAttachment {
 public:
  CharacterAttachment() = default;
  CharacterAttachment(const CharacterAttachment&) = delete;
  CharacterAttachment& operator=(const CharacterAttachment&) = delete;
  virtual ~CharacterAttachment() = default;
};
