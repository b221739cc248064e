#ifndef BUSYCURSOR_H
#define BUSYCURSOR_H

// The wait cursor over the whole application while a blocking task (the packer) runs; the
// previous cursor comes back when the object goes, on every way out, exceptions included.
class BusyCursor
{
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // While the user is asked something in the middle of the task: the ordinary cursor.
    class Pause
    {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        bool paused;
    };
};

#endif // BUSYCURSOR_H
