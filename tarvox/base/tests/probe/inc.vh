wire x;
