// The built-in package std of SystemVerilog: semaphores, mailboxes and process control.
// Read before the design's own sources; the compiler drops it again when nothing uses it.
// Process identity, killing and seeding belong to the run time's scheduler: the compiler
// binds self, kill and srandom to it; the bodies here keep the state the class shows.

package std;

  // A bucket of keys: get blocks until enough keys are in the bucket.
  class semaphore;
    protected int m_keyCount;

    function new(int keyCount = 0);
      m_keyCount = keyCount;
    endfunction

    function void put(int keyCount = 1);
      m_keyCount += keyCount;
    endfunction

    task get(int keyCount = 1);
      wait (m_keyCount >= keyCount);
      m_keyCount -= keyCount;
    endtask

    function int try_get(int keyCount = 1);
      if (m_keyCount >= keyCount) begin
        m_keyCount -= keyCount;
        return 1;
      end
      return 0;
    endfunction
  endclass

  // A first-in first-out message queue, unbounded when made with bound 0.
  class mailbox #(type T = int);
    protected int m_bound;
    protected T m_queue[$];

    function new(int bound = 0);
      m_bound = bound;
    endfunction

    function int num();
      return m_queue.size();
    endfunction

    task put(T message);
      if (m_bound != 0) wait (m_queue.size() < m_bound);
      m_queue.push_back(message);
    endtask

    function int try_put(T message);
      if (m_bound != 0 && m_queue.size() >= m_bound) return 0;
      m_queue.push_back(message);
      return 1;
    endfunction

    task get(ref T message);
      wait (m_queue.size() != 0);
      message = m_queue.pop_front();
    endtask

    function int try_get(ref T message);
      if (m_queue.size() == 0) return 0;
      message = m_queue.pop_front();
      return 1;
    endfunction

    task peek(ref T message);
      wait (m_queue.size() != 0);
      message = m_queue[0];
    endtask

    function int try_peek(ref T message);
      if (m_queue.size() == 0) return 0;
      message = m_queue[0];
      return 1;
    endfunction
  endclass

  // A handle on a running process: its state, and control over it.
  class process;
    typedef enum { FINISHED = 0, RUNNING = 1, WAITING = 2, SUSPENDED = 3, KILLED = 4 } state;

    protected state m_state;
    protected string m_randstate;

    static function process self();
      process p = new;
      p.m_state = RUNNING;
      return p;
    endfunction

    function state status();
      return m_state;
    endfunction

    function void kill();
      m_state = KILLED;
    endfunction

    task await();
      wait (m_state == FINISHED || m_state == KILLED);
    endtask

    function void suspend();
      m_state = SUSPENDED;
    endfunction

    function void resume();
      m_state = RUNNING;
    endfunction

    function void srandom(int seed);
      m_randstate = $sformatf("%0d", seed);
    endfunction

    function string get_randstate();
      return m_randstate;
    endfunction

    function void set_randstate(string randstate);
      m_randstate = randstate;
    endfunction
  endclass

endpackage
