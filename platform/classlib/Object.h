#pragma once

// The root of the class library's object classes: what an event's Sender is.
class TObject {
public:
    virtual ~TObject() = default;
};

// An object with stored properties (the base of components and settings).
class TPersistent : public TObject {};
