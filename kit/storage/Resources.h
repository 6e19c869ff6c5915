// A table of resources, each a type code, an id, a name and bytes. Within a
// type both ids and names are unique; names compare exactly. It does not read
// or write resource files: the program's built-in table is compiled in.
#pragma once

#include <string>
#include <vector>

#include <support/SupportDefs.h>

class BResources {
public:
	BResources() = default;
	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	// The table the program registered as its built-in one, or an empty
	// read-only table before that. The program registers a complete,
	// read-only table once at start, so lookups from any thread need no lock.
	static BResources* Application();
	static void SetApplication(BResources* table);

	// Copies the bytes. Fails with B_FILE_EXISTS when the type already has the
	// id or the name, with B_NOT_ALLOWED once the table is read-only.
	status_t AddResource(
	    type_code type, int32 id, const void* data, size_t length, const char* name = nullptr);
	// Refuses every later change.
	void SetReadOnly() { fReadOnly = true; }
	bool IsReadOnly() const { return fReadOnly; }

	// The bytes belong to the table and stay valid until it changes (the
	// application's table never does); none when the resource is missing.
	const void* LoadResource(type_code type, int32 id, size_t* length) const;
	const void* LoadResource(type_code type, const char* name, size_t* length) const;

	bool HasResource(type_code type, int32 id) const;
	bool HasResource(type_code type, const char* name) const;

	// The name (owned by the table like the bytes; "" when it has none) and
	// the size of (type, id).
	bool GetResourceInfo(type_code type, int32 id, const char** name, size_t* length) const;
	// The id and size of (type, name).
	bool GetResourceInfo(type_code type, const char* name, int32* id, size_t* length) const;
	// The index-th resource of all, in ascending order of type and id.
	bool GetResourceInfo(
	    int32 index, type_code* type, int32* id, const char** name, size_t* length) const;

	int32 CountResources(type_code type) const;
	int32 CountResources() const { return int32(fEntries.size()); }

private:
	struct Entry {
		type_code type;
		int32 id;
		std::string name;
		std::vector<uint8> data;
	};

	const Entry* _Find(type_code type, int32 id) const;
	const Entry* _Find(type_code type, const char* name) const;

	std::vector<Entry> fEntries;
	bool fReadOnly = false;
};
