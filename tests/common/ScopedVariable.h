// Sets (or, with null, unsets) an environment variable for a scope and puts
// the old value back afterwards.
#pragma once

#include <cstdlib>
#include <string>

class ScopedVariable {
public:
	ScopedVariable(const char* name, const char* value)
	    : fName(name)
	{
		const char* old = getenv(name);
		fHad = old != nullptr;
		fOld = fHad ? old : "";
		if (value != nullptr)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	~ScopedVariable()
	{
		if (fHad)
			setenv(fName, fOld.c_str(), 1);
		else
			unsetenv(fName);
	}

	ScopedVariable(const ScopedVariable&) = delete;
	ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
	const char* fName;
	bool fHad;
	std::string fOld;
};
