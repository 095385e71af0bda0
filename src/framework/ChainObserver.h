#pragma once
// The callback layers name each step they take in start-up, shut-down, suspend, resume and the
// idle pass. Whoever installs an observer (the chain's tests) sees the steps in the order they
// run; without one, naming a step costs a test of one pointer.
using ChainObserver = void (*)(const char* step);

// Null removes the observer.
void SetChainObserver(ChainObserver observer);
// `step` is a string literal: observers may keep the pointer.
void NoteChainStep(const char* step);
