// The folders a program finds through its environment, made fresh for one
// test under one scratch folder: home, settings, cache, state and runtime
// (the runtime folder private to the user, as the single-launch socket
// wants). HOME and the XDG variables point at them while the object lives
// and get their old values back afterwards; Environment() hands the same
// to a program started with an environment of its own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/ScopedVariable.h"
#include "common/ScratchFolder.h"

class ScratchHome {
public:
	explicit ScratchHome(const std::string& prefix = "zem-home");

	ScratchHome(const ScratchHome&) = delete;
	ScratchHome& operator=(const ScratchHome&) = delete;

	const std::string& Root() const { return fRoot.Path(); }
	std::string Home() const { return fRoot / "home"; }
	std::string Config() const { return fRoot / "config"; }
	std::string Cache() const { return fRoot / "cache"; }
	std::string State() const { return fRoot / "state"; }
	std::string Runtime() const { return fRoot / "run"; }

	// "NAME=value" for HOME and each XDG folder variable.
	std::vector<std::string> Environment() const;

private:
	ScratchFolder fRoot;
	std::vector<std::unique_ptr<ScopedVariable>> fVariables;
};
